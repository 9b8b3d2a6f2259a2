// Ghostscript's error codes, the binding's own codes and the exceptions the binding raises.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace gs {

// Ghostscript's published error list, kept in one signed byte like the library's enum.
enum gs_error_type : int8_t {
    gs_error_ok = 0,
    gs_error_unknownerror = -1,
    gs_error_dictfull = -2,
    gs_error_dictstackoverflow = -3,
    gs_error_dictstackunderflow = -4,
    gs_error_execstackoverflow = -5,
    gs_error_interrupt = -6,
    gs_error_invalidaccess = -7,
    gs_error_invalidexit = -8,
    gs_error_invalidfileaccess = -9,
    gs_error_invalidfont = -10,
    gs_error_invalidrestore = -11,
    gs_error_ioerror = -12,
    gs_error_limitcheck = -13,
    gs_error_nocurrentpoint = -14,
    gs_error_rangecheck = -15,
    gs_error_stackoverflow = -16,
    gs_error_stackunderflow = -17,
    gs_error_syntaxerror = -18,
    gs_error_timeout = -19,
    gs_error_typecheck = -20,
    gs_error_undefined = -21,
    gs_error_undefinedfilename = -22,
    gs_error_undefinedresult = -23,
    gs_error_unmatchedmark = -24,
    gs_error_VMerror = -25,
    gs_error_configurationerror = -26,
    gs_error_undefinedresource = -27,
    gs_error_unregistered = -28,
    gs_error_invalidcontext = -29,
    gs_error_invalidid = -30,
    gs_error_pdf_stackoverflow = -31,
    gs_error_circular_reference = -32,
    gs_error_hit_detected = -99,
    gs_error_Fatal = -100,
    gs_error_Quit = -101,
    gs_error_InterpreterExit = -102,
    gs_error_Remap_Color = -103,
    gs_error_ExecStackUnderflow = -104,
    gs_error_VMreclaim = -105,
    gs_error_NeedInput = -106,
    gs_error_NeedFile = -107,
    gs_error_Info = -110,
    gs_error_handled = -111,
};
static_assert(sizeof(gs_error_type) == 1);

// Result codes are 32-bit; the byte is sign-extended (244 is -12).
constexpr int32_t ErrorCode(gs_error_type error) {
    return static_cast<int8_t>(error);
}

// Codes of the binding's own, never returned by Ghostscript.
constexpr int32_t GS_BINDING_ERROR = -1;
constexpr int32_t GS_NO_PARAMETERS = -1010;

} // namespace gs

// Failures the binding finds on files and folders.
class EFileNotFoundException : public std::runtime_error {
public:
    explicit EFileNotFoundException(const QString& message);
};

class EDirectoryNotFoundException : public std::runtime_error {
public:
    explicit EDirectoryNotFoundException(const QString& message);
};

class EGS_ApiException : public std::runtime_error {
public:
    EGS_ApiException(const QString& Msg, const QString& AFunctionName, int32_t error);
    // The composed text is used as a format string (%d, %s) over Args.
    EGS_ApiException(const QString& Msg, const QString& AFunctionName, int32_t error,
                     std::initializer_list<QVariant> Args);

protected:
    int32_t FErrorCode;
    QString FFunctionName;
    QString FInternalMessage;
};

// The message of any exception as text.
QString ExceptionMessage(const std::exception& error);

// Fills %d and %s directives in order from Args; "%%" gives one "%".
QString FormatMessage(const QString& format, std::initializer_list<QVariant> Args);
