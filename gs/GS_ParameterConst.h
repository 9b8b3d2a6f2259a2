// Enumerations used by the parameter sets, and the name of the Windows printer device.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

enum TGSColorConversionStrategy {
    ccsNone,
    ccsGray,
    ccsUnchanged,
    ccsRGB,
    ccsCMYK,
    ccsUseDeviceIndependentColor,
};

enum TGSPDFACompatibilityPolicy {
    PDFA_NOT_COMPLIANT = 0,
    PDFA_IGNORE_ERRORS = 1,
    PDFA_PROCESS_STOP_ONERROR = 2,
};

enum TDebugParameter {
    dparCompiledFonts,
    dparCffFonts,
    dparCMap,
    dparCIEColor,
    dparEpsHandling,
    dparFontApi,
    dparInitialization,
    dparPdfInterpreter,
    dparPdfWriter,
    dparSetPageDevice,
    dparStaticResource,
    dparTTFFonts,
    dparViewGIF,
    dparViewJPEG,
};
constexpr int DEBUG_PARAMETER_COUNT = dparViewJPEG + 1;

// A set of TDebugParameter in 16 bits: member i is bit i.
class TDebugParamSet {
public:
    constexpr TDebugParamSet() = default;
    constexpr TDebugParamSet(std::initializer_list<TDebugParameter> members) {
        for (const TDebugParameter member : members)
            FBits |= Bit(member);
    }

    constexpr bool Contains(TDebugParameter member) const { return (FBits & Bit(member)) != 0; }
    constexpr uint16_t Bits() const { return FBits; }
    constexpr bool operator==(const TDebugParamSet&) const = default;

private:
    static constexpr uint16_t Bit(TDebugParameter member) {
        return static_cast<uint16_t>(1u << member);
    }
    uint16_t FBits = 0;
};

// Ghostscript's Windows printer device; it does not exist on Linux.
inline const QString GS_PRINTER_DEVICE = QStringLiteral("mswinpr2");
