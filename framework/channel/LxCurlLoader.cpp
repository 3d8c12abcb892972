// libcurl, opened when the first request goes out rather than when the program starts.
//
// Linking libcurl pulls some thirty libraries into every process (TLS, Kerberos, LDAP, SSH,
// RTMP ...), and some of them initialise themselves when loaded: that alone made the client's
// start-up a third slower, before the login window could be drawn. The channel calls the libcurl
// functions below as usual; these definitions open the library on first use (dlopen, local
// symbols) and forward each call to it. They are hidden in LxFramework (the build's default
// visibility), so no other library's calls are diverted.
//
// curl_global_init only notes its flags: the library is initialised with them right after it has
// been opened, before any other call reaches it (the order libcurl asks for).
//
// A library that cannot be opened makes every call fail as libcurl reports a failure
// (curl_easy_init returns null, the others CURLE_FAILED_INIT); the reason goes to stderr once.

#define CURL_DISABLE_TYPECHECK // curl_easy_setopt is defined here, not wrapped in a checking macro
#include <curl/curl.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace {

using FunctionPointer = void (*)();

struct CurlApi {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    char* (*easyEscape)(CURL*, const char*, int) = nullptr;
    void (*free)(void*) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
    bool loaded = false;
};

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::atomic<long> globalFlags{CURL_GLOBAL_DEFAULT};

const CurlApi& api() {
    static CurlApi curl;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = nullptr;
        for (const char* name : {"libcurl.so.4", "libcurl.so"})
            if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!library) {
            std::fprintf(stderr, "LxFramework: cannot open libcurl: %s\n", dlerror());
            return;
        }
        curl.loaded = resolve(library, "curl_global_init", curl.globalInit) &&
                      resolve(library, "curl_easy_init", curl.easyInit) &&
                      resolve(library, "curl_easy_cleanup", curl.easyCleanup) &&
                      resolve(library, "curl_easy_perform", curl.easyPerform) &&
                      resolve(library, "curl_easy_setopt", curl.easySetopt) &&
                      resolve(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                      resolve(library, "curl_easy_strerror", curl.easyStrerror) &&
                      resolve(library, "curl_easy_escape", curl.easyEscape) &&
                      resolve(library, "curl_free", curl.free) &&
                      resolve(library, "curl_slist_append", curl.slistAppend) &&
                      resolve(library, "curl_slist_free_all", curl.slistFreeAll);
        if (!curl.loaded) {
            std::fprintf(stderr, "LxFramework: libcurl lacks a function: %s\n", dlerror());
            return;
        }
        curl.globalInit(globalFlags.load());
    });
    return curl;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    globalFlags = flags;
    return CURLE_OK;
}

CURL* curl_easy_init() {
    return api().loaded ? api().easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (api().loaded) api().easyCleanup(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
    return api().loaded ? api().easyPerform(handle) : CURLE_FAILED_INIT;
}

// One value follows the option; its type is given by the option's range (long, object pointer,
// function pointer, curl_off_t, blob pointer).
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!api().loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = api().easySetopt(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = api().easySetopt(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = api().easySetopt(handle, option, va_arg(args, FunctionPointer));
    else if (option < CURLOPTTYPE_BLOB)
        result = api().easySetopt(handle, option, va_arg(args, curl_off_t));
    else
        result = api().easySetopt(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// The value is always a pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!api().loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* target = va_arg(args, void*);
    va_end(args);
    return api().easyGetinfo(handle, info, target);
}

const char* curl_easy_strerror(CURLcode code) {
    return api().loaded ? api().easyStrerror(code) : "libcurl could not be opened";
}

char* curl_easy_escape(CURL* handle, const char* text, int length) {
    return api().loaded ? api().easyEscape(handle, text, length) : nullptr;
}

void curl_free(void* pointer) {
    if (api().loaded) api().free(pointer);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return api().loaded ? api().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (api().loaded) api().slistFreeAll(list);
}

} // extern "C"
