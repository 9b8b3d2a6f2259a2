// Ghostscript's 18 API entry points, bound lazily: libgs.so.10 is opened by the first call,
// so the program starts and runs without the library.
#pragma once

#include "gs/GS_Types.h"

#include <QString>

namespace gs {

inline const QString GS_LIBRARY_NAME = QStringLiteral("libgs.so.10");

// Where the first call loads the library from: empty means the system's library search.
// Like a process-wide search folder it is never reset, and it has no effect once loaded.
void SetLibraryFolder(const QString& folder);
// Loads the library now; false with the loader's reason when it cannot be loaded.
bool LoadLibrary(QString* reason = nullptr);

int gsapi_revision(gsapi_revision_t* pr, int len);
int gsapi_new_instance(void** pinstance, void* caller_handle);
void gsapi_delete_instance(void* instance);
int gsapi_set_stdio_with_handle(void* instance, TStdInCallback stdin_fn, TStdOutCallback stdout_fn,
                                TStdOutCallback stderr_fn, void* caller_handle);
int gsapi_set_poll_with_handle(void* instance, TPollCallback poll_fn, void* caller_handle);
int gsapi_register_callout(void* instance, TCalloutCallback callout, void* callout_handle);
void gsapi_deregister_callout(void* instance, TCalloutCallback callout, void* callout_handle);
int gsapi_get_default_device_list(void* instance, char** list, int* listlen);
int gsapi_set_default_device_list(void* instance, const char* list, int listlen);
int gsapi_set_arg_encoding(void* instance, int encoding);
int gsapi_init_with_args(void* instance, int argc, char** argv);
int gsapi_run_string_begin(void* instance, int user_errors, int* pexit_code);
int gsapi_run_string_continue(void* instance, const char* str, unsigned int length, int user_errors,
                              int* pexit_code);
int gsapi_run_string_end(void* instance, int user_errors, int* pexit_code);
int gsapi_run_string_with_length(void* instance, const char* str, unsigned int length,
                                 int user_errors, int* pexit_code);
int gsapi_run_string(void* instance, const char* str, int user_errors, int* pexit_code);
int gsapi_run_file(void* instance, const char* file_name, int user_errors, int* pexit_code);
int gsapi_exit(void* instance);

} // namespace gs
