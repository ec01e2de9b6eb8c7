import { memo, useState } from "react";
import { CoverScene } from "./CoverScene";

interface Props {
  id: number;
  title: string;
  url: string | null;
  className?: string;
}

/** A 16:9 cover; the generated scene stands in when there is none or it fails to load. */
export const Cover = memo(function Cover({ id, title, url, className }: Props) {
  const [failed, setFailed] = useState(false);
  return (
    <div className={className ? `cover ${className}` : "cover"}>
      {url && !failed ? (
        <img src={url} alt={title} loading="lazy" decoding="async" draggable={false} onError={() => setFailed(true)} />
      ) : (
        <CoverScene id={id} title={title} />
      )}
    </div>
  );
});
