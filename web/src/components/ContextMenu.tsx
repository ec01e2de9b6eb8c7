import { createContext, useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { focusNear, focusOrigin, returnFocus, setMenuOpener } from "../focus";
import { edgeActive, isAction, isSelectable, placeMenu, stepActive, type Menu, type MenuAction, type MenuItem } from "../menus";
import { fitLabel, type FittedLabel } from "./fitLabel";
import { Icon } from "./Icon";
import { RatingStars } from "./RatingStars";

/** Lets nested panels open a menu at a mouse event's position. */
export const ContextMenuContext = createContext<(e: ReactMouseEvent, items: MenuItem[]) => void>(() => {});

function Item({
  item,
  fitted,
  active,
  waiting,
  onHover,
  onSelect,
  itemRef,
}: {
  item: MenuAction;
  /** The label as the menu holds it, for one that names a version. */
  fitted: FittedLabel | undefined;
  active: boolean;
  waiting: boolean;
  onHover: (on: boolean) => void;
  onSelect: () => void;
  itemRef: (el: HTMLButtonElement | null) => void;
}) {
  const cls = ["cmenu__item"];
  if (active) cls.push("cmenu__item--active");
  if (item.danger) cls.push("cmenu__item--danger");
  if (waiting) cls.push("cmenu__item--confirm");
  const radio = item.checked !== undefined;
  const cut = !waiting && fitted?.cut === true;
  return (
    <button
      ref={itemRef}
      type="button"
      role={radio ? "menuitemradio" : "menuitem"}
      aria-checked={radio ? item.checked : undefined}
      className={cls.join(" ")}
      disabled={item.disabled}
      tabIndex={-1}
      onMouseEnter={() => onHover(true)}
      onMouseLeave={() => onHover(false)}
      onClick={onSelect}
    >
      <span className="cmenu__icon">
        {radio ? item.checked && <Icon name="check" size={14} /> : item.icon && <Icon name={item.icon} size={14} />}
      </span>
      {/* A cut label reads whole on hover and to assistive technology. */}
      <span className="cmenu__label" title={cut ? item.label : undefined} aria-hidden={cut || undefined}>
        {waiting ? item.confirm : (fitted?.text ?? item.label)}
      </span>
      {cut && <span className="visually-hidden">{item.label}</span>}
      {item.hint && !waiting && <span className="cmenu__hint">{item.hint}</span>}
    </button>
  );
}

/**
 * The labels of the items that name a version, fitted to the widest the menu may be: what an
 * item draws beside its label takes the same room at any width, and the menu then takes the
 * width of its widest item.
 */
function fitLabels(menu: HTMLElement, probe: HTMLElement, items: MenuItem[], els: (HTMLButtonElement | null)[]) {
  const style = getComputedStyle(menu);
  const widest =
    parseFloat(style.maxWidth) -
    (menu.offsetWidth - menu.clientWidth) -
    parseFloat(style.paddingLeft) -
    parseFloat(style.paddingRight);
  const fitted = new Map<number, FittedLabel>();
  items.forEach((item, i) => {
    const el = els[i];
    const label = el?.querySelector(".cmenu__label");
    if (!isAction(item) || !item.fit || !el || !label) return;
    const room = widest - (el.getBoundingClientRect().width - label.getBoundingClientRect().width);
    fitted.set(i, fitLabel(item.fit, probe, room));
  });
  return fitted;
}

/** The page's own context menu: placed inside the window and driven by mouse and keys. */
export function ContextMenu({ menu, onClose }: { menu: Menu; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const [active, setActive] = useState<number | null>(null);
  const [waiting, setWaiting] = useState<number | null>(null);
  const { items } = menu;
  const itemEls = useRef<(HTMLButtonElement | null)[]>([]);
  const probe = useRef<HTMLSpanElement>(null);
  const [fitted, setFitted] = useState<{ menu: Menu; labels: Map<number, FittedLabel> } | null>(null);
  const labels = fitted?.menu === menu ? fitted.labels : null;
  // What had the focus before the menu: it gets it back when the menu closes. With nothing
  // before, the focus goes near what the menu was about rather than to the page's body.
  const [opener] = useState(focusOrigin);
  const about = useRef(menu.from);
  about.current = menu.from;
  useLayoutEffect(() => {
    setMenuOpener(ref.current, opener);
    return () => {
      setMenuOpener(null, null);
      if (!returnFocus(opener)) focusNear(about.current ?? null);
    };
  }, [opener]);

  // The labels are fitted first and the menu measured with them, before either is painted.
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || !probe.current) return;
    setFitted({ menu, labels: fitLabels(el, probe.current, menu.items, itemEls.current) });
    setActive(null);
    setWaiting(null);
  }, [menu]);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || fitted?.menu !== menu) return;
    const r = el.getBoundingClientRect();
    setPos(placeMenu(menu.x, menu.y, r.width, r.height, window.innerWidth, window.innerHeight));
  }, [fitted]);

  // The active item holds the focus itself, so that assistive technology names it; with none
  // active the menu does.
  useEffect(() => {
    if (!pos) return;
    const el = (active !== null && itemEls.current[active]) || ref.current;
    el?.focus({ preventScroll: true });
  }, [pos, active]);

  const select = (i: number) => {
    const item = items[i];
    if (!isSelectable(item)) return;
    if (item.confirm && waiting !== i) {
      setWaiting(i);
      setActive(i);
      return;
    }
    onClose();
    item.onSelect();
  };
  const rating = items.find((it) => it.kind === "rating");
  const rate = (n: number) => {
    if (rating?.kind !== "rating") return;
    onClose();
    rating.onRate(n);
  };

  // The latest handlers, for listeners installed once.
  const now = useRef({ select, rate, onClose, active, items, hasRating: rating !== undefined });
  now.current = { select, rate, onClose, active, items, hasRating: rating !== undefined };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const m = now.current;
      e.preventDefault();
      e.stopPropagation();
      const key = e.key;
      if (m.hasRating && /^[0-5]$/.test(key)) {
        const rated = m.items.find((it) => it.kind === "rating");
        if (rated?.kind === "rating") m.rate(Number(key) === rated.value ? 0 : Number(key));
        return;
      }
      if (key === "Escape" || key === "Tab") return m.onClose();
      if (key === "ArrowDown") return setActive(stepActive(m.items, m.active, 1));
      if (key === "ArrowUp") return setActive(stepActive(m.items, m.active, -1));
      if (key === "Home") return setActive(edgeActive(m.items, false) ?? m.active);
      if (key === "End") return setActive(edgeActive(m.items, true) ?? m.active);
      if ((key === "Enter" || key === " ") && m.active !== null) m.select(m.active);
    };
    const onDown = (e: MouseEvent) => {
      if (!ref.current?.contains(e.target as Node)) now.current.onClose();
    };
    const close = () => now.current.onClose();
    window.addEventListener("keydown", onKey, true);
    document.addEventListener("mousedown", onDown, true);
    window.addEventListener("blur", close);
    window.addEventListener("resize", close);
    document.addEventListener("scroll", close, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      document.removeEventListener("mousedown", onDown, true);
      window.removeEventListener("blur", close);
      window.removeEventListener("resize", close);
      document.removeEventListener("scroll", close, true);
    };
  }, []);

  const style = pos
    ? { left: pos.left, top: pos.top }
    : { left: menu.x, top: menu.y, visibility: "hidden" as const };
  return (
    <div
      ref={ref}
      className={pos ? "cmenu cmenu--shown" : "cmenu"}
      role="menu"
      tabIndex={-1}
      style={style}
      onContextMenu={(e) => e.preventDefault()}
    >
      {items.map((item, i) => {
        switch (item.kind) {
          case "separator":
            return <div key={i} className="cmenu__sep" role="separator" />;
          case "title":
            return (
              <div key={i} className="cmenu__title" title={item.label}>
                {item.label}
              </div>
            );
          case "rating":
            return (
              <div key={i} className="cmenu__rating">
                <span className="cmenu__caption">Rating</span>
                <RatingStars value={item.value} onRate={rate} size={15} inMenu />
              </div>
            );
          default:
            return (
              <Item
                key={i}
                item={item}
                fitted={labels?.get(i)}
                active={active === i}
                waiting={waiting === i}
                onHover={(on) => (on ? setActive(isSelectable(item) ? i : null) : setActive((a) => (a === i ? null : a)))}
                onSelect={() => select(i)}
                itemRef={(el) => void (itemEls.current[i] = el)}
              />
            );
        }
      })}
      <span ref={probe} className="fit-probe" aria-hidden="true" />
    </div>
  );
}
