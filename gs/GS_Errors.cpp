// The binding's exceptions and their message composition.
#include "gs/GS_Errors.h"

namespace {

// With Msg "bad", function "gsapi_init_with_args" and error -100, this gives "Error(-100) on
// gsapi_init_with_args: bad". With no function name it gives "Error(-100) bad".
QString ComposeMessage(const QString& Msg, const QString& AFunctionName, int32_t error) {
    if (!AFunctionName.isEmpty())
        return QStringLiteral("Error(%1) on %2: %3").arg(error).arg(AFunctionName, Msg);
    return QStringLiteral("Error(%1) %2").arg(error).arg(Msg);
}

} // namespace

EFileNotFoundException::EFileNotFoundException(const QString& message)
    : std::runtime_error(message.toStdString()) {}

EDirectoryNotFoundException::EDirectoryNotFoundException(const QString& message)
    : std::runtime_error(message.toStdString()) {}

EGS_ApiException::EGS_ApiException(const QString& Msg, const QString& AFunctionName, int32_t error)
    : std::runtime_error(ComposeMessage(Msg, AFunctionName, error).toStdString())
    , FErrorCode(error)
    , FFunctionName(AFunctionName)
    , FInternalMessage(Msg) {}

// The format runs over the composed text, so "%s" in Msg is filled from Args, while
// FInternalMessage keeps Msg unfilled.
EGS_ApiException::EGS_ApiException(const QString& Msg, const QString& AFunctionName, int32_t error,
                                   std::initializer_list<QVariant> Args)
    : std::runtime_error(
          FormatMessage(ComposeMessage(Msg, AFunctionName, error), Args).toStdString())
    , FErrorCode(error)
    , FFunctionName(AFunctionName)
    , FInternalMessage(Msg) {}

QString ExceptionMessage(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

QString FormatMessage(const QString& format, std::initializer_list<QVariant> Args) {
    QString result;
    result.reserve(format.size());
    auto arg = Args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        const QChar next = i + 1 < format.size() ? format.at(i + 1) : QChar();
        // Only %d, %s and %% are codes; any other '%' is copied as it stands. "File %s has %d
        // pages, 100%%" with {"a.pdf", 3} gives "File a.pdf has 3 pages, 100%". Extra arguments
        // are ignored.
        if (c != u'%' || (next != u'd' && next != u's' && next != u'%')) {
            result += c;
            continue;
        }
        ++i;
        if (next == u'%') {
            result += u'%';
        } else if (arg == Args.end()) {
            throw std::invalid_argument("Format: too few arguments for " + format.toStdString());
        } else {
            // %d goes through toLongLong, so an argument that is not a number prints 0.
            result += next == u'd' ? QString::number(arg->toLongLong()) : arg->toString();
            ++arg;
        }
    }
    return result;
}
