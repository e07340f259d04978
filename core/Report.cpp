#include "core/Report.h"

using namespace Qt::StringLiterals;

void Report::count(Notice::Kind kind, const QString& file, qsizetype number, const QString& title)
{
    for (Notice& n : m_notices) {
        if (n.kind == kind && n.file == file) {
            ++n.count;
            return;
        }
    }
    m_notices.append({kind, file, 1, number, title, 0});
}

namespace {

QString stations(qsizetype n)
{
    return n == 1 ? u"1 station"_s : u"%1 stations"_s.arg(n);
}

QString first(const Notice& n)
{
    return u" (first: #%1 \"%2\")"_s.arg(n.firstNumber).arg(n.firstTitle);
}

} // namespace

QString describe(const Notice& n)
{
    switch (n.kind) {
    case Notice::Kind::MissingAddress:
        return u"%1 without an address left out of %2"_s.arg(stations(n.count), n.file) + first(n);
    case Notice::Kind::LineBreaks:
        return u"line breaks written as blanks in %2 for %1"_s.arg(stations(n.count), n.file) +
               first(n);
    case Notice::Kind::Unencodable:
        return u"characters that the ANSI code page cannot hold written as \"?\" in %2 for %1"_s
                   .arg(stations(n.count), n.file) +
               first(n);
    case Notice::Kind::WrittenAsUtf16:
        return u"%2 written as UTF-16LE to keep characters that the ANSI code page cannot hold, "
               u"for %1"_s.arg(stations(n.count), n.file) +
               first(n);
    case Notice::Kind::ReaderLimit:
        return u"%1 after section 999 of %2 left unread"_s.arg(stations(n.count), n.file) +
               first(n);
    case Notice::Kind::CountCapped:
        return u"%2 declares %3 entries; read %1: after station 100000 only the numbers that "
               u"have entries"_s.arg(stations(n.count), n.file, QString::number(n.value));
    }
    return {};
}
