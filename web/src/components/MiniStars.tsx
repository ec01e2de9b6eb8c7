import { Icon } from "./Icon";

/** Five small stars, the first `value` of them lit. */
export function MiniStars({ value, size = 11 }: { value: number; size?: number }) {
  return (
    <span className="mini-stars" role="img" aria-label={`Rated ${value} of 5`}>
      {[1, 2, 3, 4, 5].map((n) => (
        <Icon key={n} name="star" size={size} className={n <= value ? "star star--on" : "star"} />
      ))}
    </span>
  );
}
