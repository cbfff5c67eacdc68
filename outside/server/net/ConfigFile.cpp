/*
 * Turns a settings file into command-line arguments and splices them into the program's own
 * arguments ahead of what was typed. Read checks the file's size and then matches each line.
 * Expand finds the first --config, reads its file and rebuilds the list. Process runs both steps
 * on the application's arguments and then hands the result to the parser.
 */
#include "net/ConfigFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace ConfigFile {

namespace {
const QString Name = QStringLiteral("config");
// A settings file is a few lines; anything much larger is not one.
constexpr qint64 MaxBytes = 64 * 1024;
}  // namespace

QCommandLineOption Option()
{
    return QCommandLineOption(Name,
                              QStringLiteral("Read options from this file first: \"name = value\" a line, the "
                                             "command line's names without the dashes."),
                              QStringLiteral("file"));
}

std::optional<QStringList> Read(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Checked before readAll, so an oversized file is never read whole.
    if (file.size() > MaxBytes) {
        error = QStringLiteral("%1 is larger than a settings file can be").arg(path);
        return std::nullopt;
    }
    // "max-links = 64" gives "--max-links", "64", and "open" gives "--open". "Port=1" fails,
    // because names are lowercase.
    static const QRegularExpression setting(QStringLiteral("^([a-z][a-z0-9-]*)\\s*(?:=\\s*(.*))?$"));
    QStringList arguments;
    // Counts blank and comment lines too, so the line in an error matches the file.
    int number = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++number;
        // trimmed also drops the carriage return of CRLF files.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = setting.match(line);
        // A "config" line is refused, so one file cannot pull in another.
        if (!m.hasMatch() || m.captured(1) == Name) {
            error = QStringLiteral("%1 line %2: not a setting (\"name = value\" or \"name\"): %3")
                        .arg(path)
                        .arg(number)
                        .arg(line);
            return std::nullopt;
        }
        arguments << QStringLiteral("--") + m.captured(1);
        // "name =" with nothing after it still adds an empty value.
        if (m.lastCapturedIndex() >= 2)
            arguments << m.captured(2).trimmed();
    }
    return arguments;
}

std::optional<QStringList> Expand(const QStringList& arguments, QString& error)
{
    QStringList before, after;
    QString path;
    bool found = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString equals = QStringLiteral("--") + Name + QLatin1Char('=');
        // i > 0 skips the program's name. Once one --config is found, later ones go into `after`
        // unchanged.
        if (i > 0 && !found && (a == QStringLiteral("--") + Name || a == QStringLiteral("-") + Name)) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("--config needs a file");
                return std::nullopt;
            }
            path = arguments[++i];
            found = true;
        } else if (i > 0 && !found && a.startsWith(equals)) {
            path = a.mid(equals.size());
            found = true;
        } else {
            (found ? after : before) << a;
        }
    }
    if (!found)
        return arguments;
    const auto stored = Read(path, error);
    if (!stored)
        return std::nullopt;
    // The program's name, the stored options, then everything typed (before and after --config).
    QStringList result{before.value(0)};
    result << *stored << before.mid(1) << after;
    return result;
}

bool Process(QCommandLineParser& parser, const char* program)
{
    // Added so --help lists it.
    parser.addOption(Option());
    QString error;
    const std::optional<QStringList> arguments = Expand(QCoreApplication::arguments(), error);
    if (!arguments) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
        return false;
    }
    parser.process(*arguments);
    return true;
}

}  // namespace ConfigFile
