/** The program's mark: a dark rounded square crossed by one red stroke. */
export function Mark({ size = 28 }: { size?: number }) {
  return (
    <svg className="mark" width={size} height={size} viewBox="0 0 1024 1024" aria-hidden="true" focusable="false">
      <rect x="64" y="64" width="896" height="896" rx="200" fill="#121316" />
      <rect x="70" y="70" width="884" height="884" rx="194" fill="none" stroke="#2c2e33" strokeWidth="12" />
      <path
        d="M238 410 C368 335 508 290 628 292 C748 294 800 380 788 480 C774 612 628 712 380 734"
        fill="none"
        stroke="#e04646"
        strokeWidth="112"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
