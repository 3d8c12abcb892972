#pragma once
// The trade channel over HTTP/HTTPS (libcurl): trade requests on the trade port, batch data
// files on the file port (sandbox/PROTOCOL.md), with the configured server list, time-out,
// proxy and security certificates.

#include "LxFramework_export.h"
#include "LxRecords.h"
#include "LxServices.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TLxSysConfig;

namespace lxfw {

// The connection settings one request is sent with.
struct LXFRAMEWORK_EXPORT ChannelSettings {
    TServerList servers;      // tried in order (starting with the last one that answered)
    int timeoutSeconds = 60;  // bounds every request
    bool secure = false;      // HTTPS with the certificates below, never plain HTTP
    int certType = 0;         // 0 file certificate, 1 hardware certificate (not supported)
    QString rootCertFile;     // full path of the root certificate (PEM or DER)
    QString userCertFile;     // full path of the user certificate (PEM, or PKCS#12)
    QString userCertPassword; // of the PKCS#12 file or the PEM private key
    int proxyType = 0;        // 0 none, 1 SOCKS4, 2 SOCKS5, 3 HTTP(S) proxy with CONNECT
    QString proxyHost;
    int proxyPort = 0;
    QString proxyUser;
    QString proxyPassword;
    qint64 maxReplyBytes = 256LL * 1024 * 1024;

    static constexpr int kDefaultTimeout = 60;

    // Reads the settings of a configuration: the server list, or the single host and ports
    // when the list is empty; certificate names relative to LxGetConfigPath() + "Cert/RootCert/"
    // and "Cert/UserCert/" (a full path is taken as it is).
    static ChannelSettings fromConfig(const TLxSysConfig& config);
};

class LXFRAMEWORK_EXPORT HttpTradeChannel : public TradeChannel {
public:
    // Reads gLxSysConfig at every request, so changed settings apply to the next request.
    HttpTradeChannel();
    // Always sends with these settings.
    explicit HttpTradeChannel(ChannelSettings settings);
    ~HttpTradeChannel() override;
    HttpTradeChannel(const HttpTradeChannel&) = delete;
    HttpTradeChannel& operator=(const HttpTradeChannel&) = delete;

    TradeReply send(const QByteArray& requestXml, const QString& dataFilePath) override;

    // "host:tradePort" of the server that answered last (tried first next time); empty before.
    QString currentServer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Installs an HttpTradeChannel reading gLxSysConfig as lxfw::Services::channel (replacing the
// one this function installed before; a channel installed by someone else is left alone and
// replaced in the service slot). Returns the installed channel, owned by the framework.
LXFRAMEWORK_EXPORT HttpTradeChannel* installHttpTradeChannel();
// Removes the channel installed by installHttpTradeChannel (if it is still installed).
LXFRAMEWORK_EXPORT void uninstallHttpTradeChannel();

} // namespace lxfw
