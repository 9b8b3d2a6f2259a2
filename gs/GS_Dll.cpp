// Lazy binding of Ghostscript's entry points with dlopen/dlsym.
#include "gs/GS_Dll.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

namespace gs {
namespace {

// Function-local statics are built on first use, so these work even when they are reached during
// other files' static initialization.
std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}

QString& LibraryFolder() {
    static QString folder;
    return folder;
}

// Shared by all entry points and touched only with LibraryMutex held. Nothing in this file closes
// it, so function pointers kept in statics stay valid.
void* LibraryHandle = nullptr;

// Caller holds the mutex.
void* OpenLibrary(QString* reason) {
    if (LibraryHandle)
        return LibraryHandle;
    // The folder is joined without a separator, so it must end in '/'. "/opt/gs/" gives
    // "/opt/gs/libgs.so.10", and an empty folder leaves the bare name to dlopen's own search.
    const QString path = LibraryFolder() + GS_LIBRARY_NAME;
    // RTLD_NOW resolves all of the library's symbols at load time, so a broken library fails here
    // rather than at a later call. RTLD_LOCAL keeps its symbols out of the global namespace.
    LibraryHandle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    // The reason is read at once, because dlerror clears its message after reporting it. A failed
    // load leaves the handle null, so the next call tries again.
    if (!LibraryHandle && reason)
        *reason = QString::fromLocal8Bit(dlerror());
    return LibraryHandle;
}

void* Resolve(const char* name) {
    // The lock covers both the load and dlsym, so SetLibraryFolder cannot change the folder in
    // between.
    std::lock_guard lock(LibraryMutex());
    QString reason;
    void* handle = OpenLibrary(&reason);
    // A missing library or entry point becomes a std::runtime_error thrown from that wrapper's
    // call.
    if (!handle)
        throw std::runtime_error("Could not load " + GS_LIBRARY_NAME.toStdString() + ": " +
                                 reason.toStdString());
    void* symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("Entry point ") + name + " not found in " +
                                 GS_LIBRARY_NAME.toStdString());
    return symbol;
}

// Resolved once per entry point; a failed lookup is tried again on the next call.
template <typename Function> Function Entry(const char* name) {
    return reinterpret_cast<Function>(Resolve(name));
}

// Local static initialization is thread-safe. When Entry throws, the static stays uninitialized,
// which is what lets the next call retry. The macro ends in a bare "return function", so the
// arguments written after it complete the call.
#define GS_ENTRY(name, type)                                                                       \
    static const auto function = Entry<type>(name);                                                \
    return function

} // namespace

// Takes the same mutex as Resolve, so the folder never changes halfway through a load.
void SetLibraryFolder(const QString& folder) {
    std::lock_guard lock(LibraryMutex());
    LibraryFolder() = folder;
}

// Unlike the wrappers, it reports failure through its result and reason and throws nothing of its
// own.
bool LoadLibrary(QString* reason) {
    std::lock_guard lock(LibraryMutex());
    return OpenLibrary(reason) != nullptr;
}

// Each wrapper resolves its own symbol on its first call, forwards its arguments unchanged and
// returns Ghostscript's result.
int gsapi_revision(gsapi_revision_t* pr, int len) {
    GS_ENTRY("gsapi_revision", int (*)(gsapi_revision_t*, int))(pr, len);
}

int gsapi_new_instance(void** pinstance, void* caller_handle) {
    GS_ENTRY("gsapi_new_instance", int (*)(void**, void*))(pinstance, caller_handle);
}

void gsapi_delete_instance(void* instance) {
    // A void wrapper uses the macro too, because returning a void call is allowed in a void
    // function.
    GS_ENTRY("gsapi_delete_instance", void (*)(void*))(instance);
}

int gsapi_set_stdio_with_handle(void* instance, TStdInCallback stdin_fn, TStdOutCallback stdout_fn,
                                TStdOutCallback stderr_fn, void* caller_handle) {
    using Fn = int (*)(void*, TStdInCallback, TStdOutCallback, TStdOutCallback, void*);
    GS_ENTRY("gsapi_set_stdio_with_handle", Fn)
    (instance, stdin_fn, stdout_fn, stderr_fn, caller_handle);
}

int gsapi_set_poll_with_handle(void* instance, TPollCallback poll_fn, void* caller_handle) {
    using Fn = int (*)(void*, TPollCallback, void*);
    GS_ENTRY("gsapi_set_poll_with_handle", Fn)(instance, poll_fn, caller_handle);
}

int gsapi_register_callout(void* instance, TCalloutCallback callout, void* callout_handle) {
    using Fn = int (*)(void*, TCalloutCallback, void*);
    GS_ENTRY("gsapi_register_callout", Fn)(instance, callout, callout_handle);
}

void gsapi_deregister_callout(void* instance, TCalloutCallback callout, void* callout_handle) {
    using Fn = void (*)(void*, TCalloutCallback, void*);
    GS_ENTRY("gsapi_deregister_callout", Fn)(instance, callout, callout_handle);
}

int gsapi_get_default_device_list(void* instance, char** list, int* listlen) {
    using Fn = int (*)(void*, char**, int*);
    GS_ENTRY("gsapi_get_default_device_list", Fn)(instance, list, listlen);
}

int gsapi_set_default_device_list(void* instance, const char* list, int listlen) {
    using Fn = int (*)(void*, const char*, int);
    GS_ENTRY("gsapi_set_default_device_list", Fn)(instance, list, listlen);
}

int gsapi_set_arg_encoding(void* instance, int encoding) {
    GS_ENTRY("gsapi_set_arg_encoding", int (*)(void*, int))(instance, encoding);
}

// argv is passed through as given; Ghostscript reads it in the encoding last set by
// gsapi_set_arg_encoding on this instance.
int gsapi_init_with_args(void* instance, int argc, char** argv) {
    GS_ENTRY("gsapi_init_with_args", int (*)(void*, int, char**))(instance, argc, argv);
}

int gsapi_run_string_begin(void* instance, int user_errors, int* pexit_code) {
    using Fn = int (*)(void*, int, int*);
    GS_ENTRY("gsapi_run_string_begin", Fn)(instance, user_errors, pexit_code);
}

int gsapi_run_string_continue(void* instance, const char* str, unsigned int length, int user_errors,
                              int* pexit_code) {
    using Fn = int (*)(void*, const char*, unsigned int, int, int*);
    GS_ENTRY("gsapi_run_string_continue", Fn)(instance, str, length, user_errors, pexit_code);
}

int gsapi_run_string_end(void* instance, int user_errors, int* pexit_code) {
    using Fn = int (*)(void*, int, int*);
    GS_ENTRY("gsapi_run_string_end", Fn)(instance, user_errors, pexit_code);
}

int gsapi_run_string_with_length(void* instance, const char* str, unsigned int length,
                                 int user_errors, int* pexit_code) {
    using Fn = int (*)(void*, const char*, unsigned int, int, int*);
    GS_ENTRY("gsapi_run_string_with_length", Fn)(instance, str, length, user_errors, pexit_code);
}

int gsapi_run_string(void* instance, const char* str, int user_errors, int* pexit_code) {
    using Fn = int (*)(void*, const char*, int, int*);
    GS_ENTRY("gsapi_run_string", Fn)(instance, str, user_errors, pexit_code);
}

int gsapi_run_file(void* instance, const char* file_name, int user_errors, int* pexit_code) {
    using Fn = int (*)(void*, const char*, int, int*);
    GS_ENTRY("gsapi_run_file", Fn)(instance, file_name, user_errors, pexit_code);
}

int gsapi_exit(void* instance) {
    GS_ENTRY("gsapi_exit", int (*)(void*))(instance);
}

} // namespace gs
