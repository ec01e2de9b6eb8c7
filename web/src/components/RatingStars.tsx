import { useState } from "react";
import { ratingAfter, ratingGroupName, starName } from "../inspect";
import { Icon } from "./Icon";

const STARS = [1, 2, 3, 4, 5];

interface Props {
  value: number;
  onRate: (n: number) => void;
  size?: number;
  /** Inside a menu the stars are its radio items, reached by their digits rather than by Tab. */
  inMenu?: boolean;
}

/** Five star buttons; while the pointer is over them the stars up to the pointed one light. */
export function RatingStars({ value, onRate, size = 16, inMenu = false }: Props) {
  const [hover, setHover] = useState(0);
  const lit = hover || value;
  return (
    <div className="stars" role="group" aria-label={ratingGroupName(value)} onMouseLeave={() => setHover(0)}>
      {STARS.map((n) => (
        <button
          key={n}
          type="button"
          className={n <= lit ? "star star--on" : "star"}
          aria-label={starName(n, value)}
          role={inMenu ? "menuitemradio" : undefined}
          aria-checked={inMenu ? n === value : undefined}
          aria-pressed={inMenu ? undefined : n <= value}
          tabIndex={inMenu ? -1 : undefined}
          onMouseEnter={() => setHover(n)}
          onClick={() => onRate(ratingAfter(n, value))}
        >
          <Icon name="star" size={size} />
        </button>
      ))}
    </div>
  );
}
