#pragma once

// The veskaro:// scheme: the embedded page under veskaro://app/, the allowed folders' files
// under veskaro://app/files/ and the library, gzipped, under veskaro://app/answers/library, each
// answer with the content-security policy.

#include <functional>
#include <memory>
#include <string>

#include <base/freed_memory.hpp>

#include "platform/folder_scope.hpp"
#include "platform/platform.hpp"
#include "platform/read_ahead.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace veskaro::platform {

class PageScheme {
public:
    PageScheme(std::string policy, FolderScope const& scope);

    using CommandRunner = std::function<void(std::string const& name, Reply reply)>;

    // Runs the commands read under answers/; until it is given they are not found.
    void answer_commands_with(CommandRunner runner);

    // Reads the library now, before the page asks for it: the read then overlaps the web process's
    // start, and the page's first request for the library takes this answer.
    void read_ahead();
    // Takes the answer read ahead, now or once it comes; false when there is none to take.
    bool take_read_ahead(ReadAhead::Deliver const& deliver);
    // Forgets the answer read ahead, for the games may have changed since. From any thread.
    void forget_read_ahead();

    // Registers the scheme on the context, secure and CORS-enabled.
    void register_on(WebKitWebContext* context);

    std::string const& policy() const { return m_policy; }
    FolderScope const& scope() const { return m_scope; }
    CommandRunner const& commands() const { return m_commands; }
    std::shared_ptr<QuietTrim> const& trim() const { return m_trim; }

private:
    std::string m_policy;
    FolderScope const& m_scope;
    CommandRunner m_commands;
    // Shared with the read on its way, which may end after the scheme.
    std::shared_ptr<ReadAhead> m_read_ahead;
    // Gives back what the answers freed once they stop coming; shared like the read ahead.
    std::shared_ptr<QuietTrim> m_trim;
};

}
