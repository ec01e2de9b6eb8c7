#pragma once

// The veskaro:// scheme: the embedded page under veskaro://app/, the allowed folders' files
// under veskaro://app/files/ and the library, gzipped, under veskaro://app/answers/library, each
// answer with the content-security policy.

#include <functional>
#include <string>

#include "platform/folder_scope.hpp"
#include "platform/platform.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace veskaro::platform {

class PageScheme {
public:
    PageScheme(std::string policy, FolderScope const& scope);

    using CommandRunner = std::function<void(std::string const& name, Reply reply)>;

    // Runs the commands read under answers/; until it is given they are not found.
    void answer_commands_with(CommandRunner runner);

    // Registers the scheme on the context, secure and CORS-enabled.
    void register_on(WebKitWebContext* context);

    std::string const& policy() const { return m_policy; }
    FolderScope const& scope() const { return m_scope; }
    CommandRunner const& commands() const { return m_commands; }

private:
    std::string m_policy;
    FolderScope const& m_scope;
    CommandRunner m_commands;
};

}
