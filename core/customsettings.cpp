#include "core/customsettings.h"

#include <QFile>
#include <QSaveFile>

#include <functional>
#include <optional>

namespace {

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
const QLatin1String kDefine("#define");

// A configuration file as bytes: a leading byte-order mark kept apart (so that it neither
// hides the key of the first line nor gets lost when that line is replaced) and the lines,
// each with its own line end ("\r\n", "\n", or none on the last line).
struct ConfigText
{
    QByteArray byteOrderMark;
    QList<QByteArray> lines;
};

ConfigText splitLines(QByteArray content)
{
    ConfigText text;
    if (content.startsWith(kByteOrderMark)) {
        text.byteOrderMark = kByteOrderMark;
        content.remove(0, kByteOrderMark.size());
    }
    int start = 0;
    while (start < content.size()) {
        const int newline = content.indexOf('\n', start);
        const int end = newline < 0 ? content.size() : newline + 1;
        text.lines.append(content.mid(start, end - start));
        start = end;
    }
    return text;
}

// The line as the key tests and the values see it: UTF-8 up to the first NUL byte, without
// its line end. A lone "\r" at the end counts as a line end too (a last line written by an
// editor with old Mac line ends), so that no value ever carries a control character.
QString lineText(const QByteArray &line)
{
    int end = line.size();
    if (end > 0 && line.at(end - 1) == '\n')
        --end;
    if (end > 0 && line.at(end - 1) == '\r')
        --end;
    const int nul = line.indexOf('\0');
    if (nul >= 0 && nul < end)
        end = nul;
    return QString::fromUtf8(line.constData(), end);
}

// The whole line as read, line end included, up to the first NUL byte.
QString rawLineText(const QByteArray &line)
{
    const int nul = line.indexOf('\0');
    return QString::fromUtf8(line.constData(), nul < 0 ? line.size() : nul);
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int skipBlanks(const QString &text, int from)
{
    while (from < text.size() && isBlank(text.at(from)))
        ++from;
    return from;
}

// Where the first non-blank character of the line is, or -1 when the line is commented
// out with ";" (such lines belong to no key, for readers and writers alike).
int lineStart(const QString &text)
{
    const int start = skipBlanks(text, 0);
    return start < text.size() && text.at(start) == QLatin1Char(';') ? -1 : start;
}

// The position just after the key when the line is a key/value line of it, else -1.
int keyValueKeyEnd(const QString &text, const QString &key, bool equalsEndsKey)
{
    const int start = lineStart(text);
    if (start < 0 || key.isEmpty() || !text.midRef(start).startsWith(key))
        return -1;
    const int end = start + key.size();
    if (end >= text.size())
        return -1;
    const QChar next = text.at(end);
    return isBlank(next) || (equalsEndsKey && next == QLatin1Char('=')) ? end : -1;
}

// The position just after the key when the line is "#define", blanks and the key, followed
// by a blank, a tab or the end of the line; else -1.
int defineKeyEnd(const QString &text, const QString &key)
{
    const int start = lineStart(text);
    if (start < 0 || key.isEmpty() || !text.midRef(start).startsWith(kDefine))
        return -1;
    const int keyStart = skipBlanks(text, start + kDefine.size());
    if (keyStart == start + kDefine.size() || !text.midRef(keyStart).startsWith(key))
        return -1;
    const int end = keyStart + key.size();
    return end == text.size() || isBlank(text.at(end)) ? end : -1;
}

bool belongsToKey(const QString &text, const QString &key)
{
    return keyValueKeyEnd(text, key, true) >= 0 || defineKeyEnd(text, key) >= 0;
}

// The text after the first "=", without one blank that directly follows it.
QString keyValueValue(const QString &text)
{
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QString();
    QString value = text.mid(equals + 1);
    if (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    return value;
}

// The define's value from just after the key up to a "//" comment, without tabs; a quoted
// text is cut to the first pair of quotes (both kept), an unpaired quote leaves nothing.
QString defineValue(const QString &text, int keyEnd, CustomSettings::ParamsType type)
{
    const int comment = text.indexOf(QLatin1String("//"), keyEnd);
    QString value = comment < 0 ? text.mid(keyEnd) : text.mid(keyEnd, comment - keyEnd);
    value.remove(QLatin1Char('\t'));
    const int open = value.indexOf(QLatin1Char('"'));
    if (open >= 0) {
        const int close = value.indexOf(QLatin1Char('"'), open + 1);
        value = close < 0 ? QString() : value.mid(open, close - open + 1);
    }
    switch (type) {
    case CustomSettings::VerbatimValue:
        break;
    case CustomSettings::CompactBareValue:
    case CustomSettings::CompactBareValueAlt:
        if (!value.contains(QLatin1Char('"')))
            value.remove(QLatin1Char(' '));
        value.remove(QLatin1Char('='));
        value.remove(QLatin1Char(';'));
        break;
    case CustomSettings::CompactValue:
    default:
        if (!value.contains(QLatin1Char('"')))
            value.remove(QLatin1Char(' '));
        break;
    }
    return value;
}

bool readText(const QString &path, QIODevice::OpenMode mode, ConfigText *text)
{
    QFile file(path);
    if (!file.open(mode))
        return false;
    *text = splitLines(file.readAll());
    return true;
}

// What `take` makes of the first line of the file that it accepts; empty when the path or
// the key is empty, the file cannot be read, or no line is accepted.
using LineTaker = std::function<std::optional<QString>(const QByteArray &line, const QString &text)>;

QString firstTaken(const QString &path, const QString &key, const LineTaker &take)
{
    if (path.isEmpty() || key.isEmpty())
        return QString();
    ConfigText text;
    if (!readText(path, QIODevice::ReadOnly, &text))
        return QString();
    for (const QByteArray &line : qAsConst(text.lines)) {
        if (std::optional<QString> taken = take(line, lineText(line)))
            return *taken;
    }
    return QString();
}

// Replaces the file whole: either every byte reaches the disk or the old file stays.
// Unbuffered, so that a short write shows in the count; a buffered save file can commit a
// truncated file when its last flush fails.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// What a line becomes in a rewrite, from its decoded text; nothing when it stays as it is.
using LineReplacer = std::function<std::optional<QByteArray>(const QString &text)>;

int rewrite(const QString &path, const LineReplacer &replace)
{
    const QString target = path;
    ConfigText text;
    // Read-write, so that a file the player made read-only is reported and never replaced.
    if (!readText(target, QIODevice::ReadWrite, &text))
        return CustomSettings::NoFile;

    QByteArray content = text.byteOrderMark;
    bool replaced = false;
    for (const QByteArray &line : qAsConst(text.lines)) {
        if (std::optional<QByteArray> replacement = replace(lineText(line))) {
            replaced = true;
            content += *replacement;
        } else {
            content += line;
        }
    }
    if (!replaced)
        return CustomSettings::NothingMatched;
    return writeWhole(target, content) ? CustomSettings::Written : CustomSettings::NoFile;
}

int rewrite(const QString &path, const QStringList &keys, const QStringList &values, bool raw,
            const QString &rawLine)
{
    return rewrite(path, [&](const QString &text) -> std::optional<QByteArray> {
        for (int i = 0; i < keys.size(); ++i) {
            if (belongsToKey(text, keys.at(i)))
                return raw ? rawLine.toUtf8()
                           : (keys.at(i) + QLatin1String(" = ") + values.at(i)).toUtf8() + "\r\n";
        }
        return std::nullopt;
    });
}

} // namespace

bool CustomSettings::isAvailable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite);
}

bool CustomSettings::isExistingAvailable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

bool CustomSettings::isExistingReadable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly);
}

QString CustomSettings::getParamsValue(const QString &path, const QString &key, bool defineStyle,
                                       ParamsType type)
{
    return firstTaken(path, key, [&](const QByteArray &, const QString &text) -> std::optional<QString> {
        if (defineStyle) {
            const int keyEnd = defineKeyEnd(text, key);
            if (keyEnd >= 0)
                return defineValue(text, keyEnd, type);
        } else if (keyValueKeyEnd(text, key, true) >= 0) {
            return keyValueValue(text);
        }
        return std::nullopt;
    });
}

QString CustomSettings::getParamRawLine(const QString &path, const QString &key)
{
    return firstTaken(path, key, [&](const QByteArray &line, const QString &text) -> std::optional<QString> {
        if (keyValueKeyEnd(text, key, false) >= 0 || defineKeyEnd(text, key) >= 0)
            return rawLineText(line);
        return std::nullopt;
    });
}

int CustomSettings::updateParam(const QString &path, const QString &key, const QString &value, bool raw,
                                const QString &rawLine)
{
    if (path.isEmpty())
        return NoFile;
    if (key.isEmpty() || value.isEmpty())
        return NothingMatched;
    return rewrite(path, QStringList {key}, QStringList {value}, raw, rawLine);
}

int CustomSettings::updateParam(const QString &path, const QStringList *keys, const QStringList *values,
                                bool raw, const QString &rawLine)
{
    if (path.isEmpty())
        return NoFile;
    if (!keys || !values || keys->isEmpty() || values->isEmpty() || keys->size() != values->size())
        return NothingMatched;
    return rewrite(path, *keys, *values, raw, rawLine);
}

QByteArray CustomSettings::getDefineLine(const QString &path, const QString &key)
{
    if (path.isEmpty() || key.isEmpty())
        return QByteArray();
    ConfigText text;
    if (!readText(path, QIODevice::ReadOnly, &text))
        return QByteArray();
    for (const QByteArray &line : qAsConst(text.lines)) {
        if (defineKeyEnd(lineText(line), key) >= 0)
            return line;
    }
    return QByteArray();
}

int CustomSettings::updateDefineLine(const QString &path, const QString &key, const QByteArray &line)
{
    if (path.isEmpty())
        return NoFile;
    if (key.isEmpty() || line.isEmpty())
        return NothingMatched;
    return rewrite(path, [&](const QString &text) -> std::optional<QByteArray> {
        if (defineKeyEnd(text, key) >= 0)
            return line;
        return std::nullopt;
    });
}
