#include "platform/bridge_script.hpp"

namespace veskaro::platform {

namespace {

// Answers and events arrive as JSON text and are parsed here, never evaluated. An answer is
// {"ok": value} or {"error": "text"}; a rejection is the text itself, as the page expects.
constexpr std::string_view script = R"js((() => {
  "use strict";
  if (window.veskaroHost || !window.webkit || !window.webkit.messageHandlers) return;
  const handlers = window.webkit.messageHandlers;
  const pageListeners = new Map();
  const hostListeners = new Map();

  function subscribe(map, name, handler) {
    if (typeof handler !== "function") return () => {};
    let set = map.get(name);
    if (!set) { set = new Set(); map.set(name, set); }
    const entry = (payload) => handler(payload);
    set.add(entry);
    return () => { set.delete(entry); };
  }

  function deliver(map, name, payload) {
    const set = map.get(name);
    if (!set) return;
    for (const handler of Array.from(set)) {
      try { handler(payload); } catch (error) { console.error(error); }
    }
  }

  // The library is asked for as soon as the document starts, so that the host reads it and the
  // answer crosses while the page's own script still loads. The page's first read of the library
  // takes that answer, unless an event came first: the games may have changed since.
  let earlyLibrary = null;

  Object.defineProperty(window, "__veskaroHostReceive", {
    value: (text) => {
      let message;
      try { message = JSON.parse(text); } catch (error) { return; }
      if (!message.host) earlyLibrary = null;
      deliver(message.host ? hostListeners : pageListeners, message.event, message.payload);
    },
  });

  const has = (object, key) => Object.prototype.hasOwnProperty.call(object, key);

  // The host's answer, {"ok": value} or {"error": "text"}, arrives as the text of the reply's
  // error; a rejection of any other form is WebKit's own failure, and its text is the message. A
  // reply the host dropped unanswered is resolved by WebKit, with nothing.
  function answerOf(text) {
    try {
      const answer = JSON.parse(text);
      if (answer !== null && typeof answer === "object" && (has(answer, "ok") || has(answer, "error"))) return answer;
    } catch {}
    return null;
  }

  async function call(handler, message) {
    let text;
    try {
      await handlers[handler].postMessage(JSON.stringify(message));
    } catch (error) {
      text = String(error && error.message !== undefined ? error.message : error);
    }
    const answer = answerOf(text);
    if (answer === null) throw text === undefined ? "The command ended without an answer." : text;
    if (has(answer, "error")) throw answer.error;
    return answer.ok;
  }

  // The body is read whole, then inflated and decoded piece by piece: at megabytes that is much
  // quicker than piping the response's own stream through the decompressor.
  async function inflatedText(response) {
    const compressed = new Blob([await response.arrayBuffer()]);
    const reader = compressed.stream().pipeThrough(new DecompressionStream("gzip")).getReader();
    const decoder = new TextDecoder();
    let text = "";
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return text + decoder.decode();
      text += decoder.decode(value, { stream: true });
    }
  }

  // The library is read as a gzipped response body: at tens of thousands of games it is megabytes,
  // which cross to the page many times faster compressed than as a message reply.
  async function fetchAnswer(name) {
    let response;
    let body;
    try {
      response = await fetch("veskaro://app/answers/" + name, { cache: "no-store" });
      body = response.ok
        ? JSON.parse(await inflatedText(response))
        : await response.text();
    } catch (error) {
      throw String(error && error.message !== undefined ? error.message : error);
    }
    if (!response.ok) throw body;
    return body;
  }

  // A failed early read is not the page's answer: its first read then asks again.
  earlyLibrary = fetchAnswer("library").then((games) => ({ games }), () => null);

  function readLibrary() {
    const early = earlyLibrary;
    earlyLibrary = null;
    if (early === null) return fetchAnswer("library");
    return early.then((answer) => (answer !== null ? answer.games : fetchAnswer("library")));
  }

  // Anything else goes as a message, which checks the arguments.
  const noArguments = (args) =>
    args === undefined || (typeof args === "object" && args !== null && !Array.isArray(args) && Object.keys(args).length === 0);

  const windowAction = (action) => () => call("veskaroWindow", { action });
  const host = {
    invoke(name, args) {
      if (name === "library" && noArguments(args)) return readLibrary();
      return call("veskaro", { name: String(name), args: args === undefined ? {} : args });
    },
    listen(event, handler) {
      return Promise.resolve(subscribe(pageListeners, String(event), handler));
    },
    convertFileSrc(path) {
      return "veskaro://app/files/" + encodeURIComponent(String(path));
    },
    window: Object.freeze({
      isMaximized: windowAction("isMaximized"),
      minimize: windowAction("minimize"),
      toggleMaximize: windowAction("toggleMaximize"),
      close: windowAction("close"),
      startDragging: windowAction("startDragging"),
      onResized(callback) { return Promise.resolve(subscribe(hostListeners, "resized", callback)); },
      onFocusChanged(callback) { return Promise.resolve(subscribe(hostListeners, "focus", callback)); },
    }),
    onDragDrop(callback) {
      return Promise.resolve(subscribe(hostListeners, "drag-drop", callback));
    },
  };
  Object.defineProperty(window, "veskaroHost", { value: Object.freeze(host), enumerable: true });
})();
)js";

}

// The library is fetched as soon as the script runs, and the page's first invoke("library") with
// no or empty arguments takes that pending promise. A page event without the host flag that
// arrives before then clears it, so that read fetches afresh; a failed early fetch resolves to
// null and also leads to a new fetch. invoke("library", {id: 1}) is not a bare request and goes as
// a message. A response that is not ok rejects with its body text; an ok one is inflated, decoded
// piece by piece and parsed as JSON.
std::string_view bridge_script()
{
    // Every command answer travels as a rejection of postMessage. Rejection text that parses to an
    // object with its own ok or error key resolves to ok or throws error; any other rejection text
    // is thrown as it is. A plain resolve leaves the text undefined and throws "The command ended
    // without an answer." Each subscription wraps its handler, so one function added twice fires
    // twice and each unsubscribe removes only its own entry. Delivery walks a copy of the set, so
    // handlers may unsubscribe meanwhile, and one that throws is logged without stopping the rest.
    return script;
}

}
