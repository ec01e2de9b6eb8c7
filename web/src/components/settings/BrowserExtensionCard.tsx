import { runWithNotice, type Notify } from "../../actions";
import { api } from "../../api";
import { useAnswer } from "../../shell/useAnswer";
import type { LinkStatus } from "../../types";
import { Icon } from "../Icon";
import { Card, Faint, Pill, Switch } from "./Card";

function LinkPill({ status }: { status: LinkStatus }) {
  if (status.error) return <Pill tone="red">Can't connect</Pill>;
  return status.on ? <Pill tone="green">Ready</Pill> : <Pill tone="plain">Off</Pill>;
}

/** How to load the companion extension, and the switch for its loopback link. */
export function BrowserExtensionCard({ live, notify }: { live: boolean; notify: Notify }) {
  const [status, setStatus] = useAnswer<LinkStatus>(live, api.browserLink);

  const copyPath = async (path: string) => {
    try {
      await navigator.clipboard.writeText(path);
      notify("Copied. Paste it into the browser's folder picker.");
    } catch {
      notify("Couldn't copy; select the path and copy it instead.");
    }
  };
  const toggle = async (on: boolean) => {
    const answer = await runWithNotice(notify, () => api.setBrowserLink(on));
    if (answer) setStatus(answer);
  };

  return (
    <Card title="Browser extension" pill={status && <LinkPill status={status} />}>
      <p className="card__text">
        On F95zone, every link to a game in your library gets Veskaro's seal, coloured by where you stand: new to play,
        update out, caught up. A game's thread gets an <b>Add to Veskaro</b> button, and the toolbar button and
        right-click menu add any thread. The extension talks only to Veskaro, on this computer.
      </p>
      {!live && <Faint>Set up in the desktop app.</Faint>}
      {live && status?.error && <p className="error-line">{status.error}</p>}
      {live && status?.extensionDir && (
        <ol className="steps">
          <li>
            Go to <code>edge://extensions</code> in Edge, or <code>chrome://extensions</code> in Chrome, Brave or Opera,
            and turn on <b>Developer mode</b>.
          </li>
          <li>
            Choose <b>Load unpacked</b> and pick this folder. The extension updates along with Veskaro.
            <div className="card__path-row">
              <span className="card__path" title={status.extensionDir}>
                {status.extensionDir}
              </span>
              <button type="button" className="tool" onClick={() => void copyPath(status.extensionDir!)}>
                Copy path
              </button>
              <button type="button" className="tool" onClick={() => void runWithNotice(notify, () => api.openExtensionFolder())}>
                <Icon name="folder" size={14} />
                Open folder
              </button>
            </div>
          </li>
          <li>Open F95zone. (Firefox needs a copy signed by Mozilla; that comes later.)</li>
        </ol>
      )}
      {live && status && (
        <Switch
          on={status.on}
          label="Let the browser extension reach Veskaro"
          hint={`Veskaro listens on 127.0.0.1:${status.port}, on this computer only, and answers only browser extensions.`}
          onToggle={(on) => void toggle(on)}
        />
      )}
    </Card>
  );
}
