import { memo } from "react";
import { coverScene, SCENE_H, SCENE_W } from "../scene";

/** The generated picture of a game without a usable cover. */
export const CoverScene = memo(function CoverScene({ id, title }: { id: number; title: string }) {
  const s = coverScene(id);
  return (
    <svg
      className="cover__scene"
      viewBox={`0 0 ${SCENE_W} ${SCENE_H}`}
      preserveAspectRatio="xMidYMid slice"
      role="img"
      aria-label={title}
    >
      <rect width={SCENE_W} height={SCENE_H} fill={s.sky} />
      {s.stars.map((st, i) => (
        <circle key={i} cx={st.x} cy={st.y} r={st.r} fill={s.starColor} opacity={0.55} />
      ))}
      <circle cx={s.moon.x} cy={s.moon.y} r={s.moon.r} fill={s.moon.color} />
      {s.ridges.map((r, i) => (
        <path key={i} d={r.d} fill={r.color} />
      ))}
      <text x={16} y={164} className="cover__scene-title" opacity={0.92}>
        {title}
      </text>
    </svg>
  );
});
