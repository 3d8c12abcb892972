// lxsandbox: the trade server for demos, training and tests. Serves POST /lx/trade on the trade
// port and PUT /lx/files/{name} on the file port (see PROTOCOL.md).
#pragma once

#include "Options.h"

#include <memory>
#include <string>

namespace lxsb {

class SandboxServer {
public:
    explicit SandboxServer(Options options);
    ~SandboxServer(); // stops the server
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // Opens and seeds the database, binds both ports and starts serving in background threads.
    // Returns false with a message when the database cannot be opened or a port not bound.
    bool start(std::string& error);
    // Stops serving and waits for the server threads; safe to call twice.
    void stop();

    int tradePort() const;
    int filePort() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lxsb
