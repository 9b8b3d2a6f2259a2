// The binding's exception messages, error codes and C records, checked against Ghostscript's
// own published headers.
// Ghostscript's headers expect these to be included already.
#include <stddef.h>
#include <stdint.h>

#include <ghostscript/gdevdsp.h>
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

// Ghostscript's header gives these as macros; keep their values before the binding's names.
namespace published {
// Checks at compile time that the binding's own copies of Ghostscript's records, display flags,
// argument encodings and error codes match the library's headers. It then tests at run time how
// EGS_ApiException and FormatMessage compose their text. The masks and version numbers are saved
// into published and then undefined before the binding's headers are included, so that those macro
// names cannot be replaced inside the binding's own declarations. Any layout or value mismatch
// stops the build rather than the test run.
constexpr uint32_t kColorsMask = DISPLAY_COLORS_MASK;
constexpr uint32_t kAlphaMask = DISPLAY_ALPHA_MASK;
constexpr uint32_t kDepthMask = DISPLAY_DEPTH_MASK;
constexpr uint32_t kEndianMask = DISPLAY_ENDIAN_MASK;
constexpr uint32_t kFirstrowMask = DISPLAY_FIRSTROW_MASK;
constexpr uint32_t k555Mask = DISPLAY_555_MASK;
constexpr int kVersionMajor = DISPLAY_VERSION_MAJOR;
constexpr int kVersionMinor = DISPLAY_VERSION_MINOR;
} // namespace published
#undef DISPLAY_COLORS_MASK
#undef DISPLAY_ALPHA_MASK
#undef DISPLAY_DEPTH_MASK
#undef DISPLAY_ENDIAN_MASK
#undef DISPLAY_FIRSTROW_MASK
#undef DISPLAY_555_MASK
#undef DISPLAY_VERSION_MAJOR
#undef DISPLAY_VERSION_MINOR

#include "gs/GS_Errors.h"
#include "gs/GS_Types.h"
#include "gs/GS_gdevdsp.h"

#include <QtTest>

#include <cstddef>

// The records the binding declares itself must lay out like the library's.
#define SAME_OFFSET(ours, theirs, field)                                                           \
    static_assert(offsetof(ours, field) == offsetof(theirs, field))

// Equal sizes and equal offsets for every field let a callback table filled by the binding be read
// by Ghostscript as its own display_callback.
static_assert(sizeof(gs::display_callback_s) == sizeof(::display_callback));
SAME_OFFSET(gs::display_callback_s, ::display_callback, version_major);
SAME_OFFSET(gs::display_callback_s, ::display_callback, version_minor);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_open);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_preclose);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_close);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_presize);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_size);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_sync);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_page);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_update);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_memalloc);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_memfree);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_separation);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_adjust_band_height);
SAME_OFFSET(gs::display_callback_s, ::display_callback, display_rectangle_request);
// The two function-pointer types must be identical, not merely the same size.
static_assert(std::is_same_v<gs::display_rectangle_request_t,
                             decltype(::display_callback::display_rectangle_request)>);
static_assert(
    std::is_same_v<gs::display_separation_t, decltype(::display_callback::display_separation)>);
// The callback table's version fields must carry the same numbers the library expects.
static_assert(gs::DISPLAY_VERSION_MAJOR == published::kVersionMajor);
static_assert(gs::DISPLAY_VERSION_MINOR == published::kVersionMinor);

// The lookup record that hands the callback table over must match as well, including
// caller_handle's position.
static_assert(sizeof(gs::gs_display_get_callback_t) == sizeof(::gs_display_get_callback_t));
SAME_OFFSET(gs::gs_display_get_callback_t, ::gs_display_get_callback_t, caller_handle);

// The revision record's three fields must sit where the library writes them.
static_assert(sizeof(gs::gsapi_revision_t) == sizeof(::gsapi_revision_t));
SAME_OFFSET(gs::gsapi_revision_t, ::gsapi_revision_t, copyright);
SAME_OFFSET(gs::gsapi_revision_t, ::gsapi_revision_t, revision);
SAME_OFFSET(gs::gsapi_revision_t, ::gsapi_revision_t, revisiondate);

// Both sides are cast to int because the binding's and the library's enumerations are different
// types.
static_assert(static_cast<int>(gs::GS_ARG_ENCODING_LOCAL) ==
              static_cast<int>(GS_ARG_ENCODING_LOCAL));
static_assert(static_cast<int>(gs::GS_ARG_ENCODING_UTF8) == static_cast<int>(GS_ARG_ENCODING_UTF8));
static_assert(static_cast<int>(gs::GS_ARG_ENCODING_UTF16LE) ==
              static_cast<int>(GS_ARG_ENCODING_UTF16LE));

// The library's value is cast to uint32_t so that both sides compare as the same unsigned type.
// The masks could not be named this way after the undefines above, so they go through published.
#define SAME_VALUE(name) static_assert(gs::name == static_cast<uint32_t>(name))
SAME_VALUE(DISPLAY_COLORS_NATIVE);
SAME_VALUE(DISPLAY_COLORS_GRAY);
SAME_VALUE(DISPLAY_COLORS_RGB);
SAME_VALUE(DISPLAY_COLORS_CMYK);
SAME_VALUE(DISPLAY_COLORS_SEPARATION);
static_assert(gs::DISPLAY_COLORS_MASK == published::kColorsMask);
SAME_VALUE(DISPLAY_ALPHA_FIRST);
SAME_VALUE(DISPLAY_ALPHA_LAST);
SAME_VALUE(DISPLAY_UNUSED_FIRST);
SAME_VALUE(DISPLAY_UNUSED_LAST);
static_assert(gs::DISPLAY_ALPHA_MASK == published::kAlphaMask);
SAME_VALUE(DISPLAY_DEPTH_1);
SAME_VALUE(DISPLAY_DEPTH_4);
SAME_VALUE(DISPLAY_DEPTH_8);
SAME_VALUE(DISPLAY_DEPTH_16);
static_assert(gs::DISPLAY_DEPTH_MASK == published::kDepthMask);
SAME_VALUE(DISPLAY_LITTLEENDIAN);
static_assert(gs::DISPLAY_ENDIAN_MASK == published::kEndianMask);
SAME_VALUE(DISPLAY_BOTTOMFIRST);
static_assert(gs::DISPLAY_FIRSTROW_MASK == published::kFirstrowMask);
SAME_VALUE(DISPLAY_NATIVE_565);
static_assert(gs::DISPLAY_555_MASK == published::k555Mask);

// Each binding error, passed through gs::ErrorCode, must equal the library's constant of the same
// name.
#define SAME_ERROR(name) static_assert(gs::ErrorCode(gs::name) == ::name)
SAME_ERROR(gs_error_ok);
SAME_ERROR(gs_error_unknownerror);
SAME_ERROR(gs_error_ioerror);
SAME_ERROR(gs_error_VMerror);
SAME_ERROR(gs_error_circular_reference);
SAME_ERROR(gs_error_hit_detected);
SAME_ERROR(gs_error_Fatal);
SAME_ERROR(gs_error_Quit);
SAME_ERROR(gs_error_InterpreterExit);
SAME_ERROR(gs_error_NeedInput);
SAME_ERROR(gs_error_NeedFile);
SAME_ERROR(gs_error_Info);
SAME_ERROR(gs_error_handled);

class TestGsErrors : public QObject {
    Q_OBJECT

private slots:
    // The rows pin three shapes of what(). With a function name the text is "Error(code) on
    // function: message". With an empty message the space after the colon stays. With no function
    // name, both "on" and the colon are left out.
    void messageComposition_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("functionName");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with function") << "No parameters set, operation canceled"
                                       << "InitWithArgs" << -1010
                                       << "Error(-1010) on InitWithArgs: No parameters set, "
                                          "operation canceled";
        QTest::newRow("empty message keeps the blank")
            << ""
            << "gsapi_set_arg_encoding" << -100 << "Error(-100) on gsapi_set_arg_encoding: ";
        QTest::newRow("no function, no 'on'")
            << "GS Instance couldn't be created!"
            << "" << -100 << "Error(-100) GS Instance couldn't be created!";
    }

    void messageComposition() {
        QFETCH(QString, message);
        QFETCH(QString, functionName);
        QFETCH(int, code);
        QFETCH(QString, expected);
        // what() gives UTF-8 bytes, decoded here for the comparison.
        QCOMPARE(QString::fromUtf8(EGS_ApiException(message, functionName, code).what()), expected);
    }

    void formattedMessageFillsTheComposedText() {
        // The list fills %d with 3 and %s with a.pdf before the text is put after the error code
        // and function name.
        const EGS_ApiException error(QStringLiteral("page %d of %s"), QStringLiteral("Render"), -12,
                                     {3, QStringLiteral("a.pdf")});
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Error(-12) on Render: page 3 of a.pdf"));
        // A text argument holding a directive is not formatted again.
        QCOMPARE(FormatMessage(QStringLiteral("file %s not found"), {QStringLiteral("100%d.pdf")}),
                 QStringLiteral("file 100%d.pdf not found"));
        // An argument list that doesn't fit the directives, here one int for two %s, is expected
        // to throw.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 FormatMessage(QStringLiteral("%s %s"), {1}));
    }
};

QTEST_GUILESS_MAIN(TestGsErrors)
#include "tst_gs_errors.moc"
