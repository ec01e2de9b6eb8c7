#pragma once

// The veskaro:// scheme: the embedded page under veskaro://app/ and the allowed folders' files
// under veskaro://app/files/, each answer with the content-security policy.

#include <string>

#include "platform/folder_scope.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace veskaro::platform {

class PageScheme {
public:
    PageScheme(std::string policy, FolderScope const& scope);

    // Registers the scheme on the context, secure and CORS-enabled.
    void register_on(WebKitWebContext* context);

    std::string const& policy() const { return m_policy; }
    FolderScope const& scope() const { return m_scope; }

private:
    std::string m_policy;
    FolderScope const& m_scope;
};

}
