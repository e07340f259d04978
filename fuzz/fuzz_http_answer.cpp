// The check's HTTP/ICY answer parser on any bytes: the same events whether the bytes come at once
// or a few at a time, and a body no longer than what came.
#include "FuzzSupport.h"

#include "check/HttpAnswer.h"

namespace {

// Every event as a line of text, the body's pieces joined.
QByteArray events(QByteArrayView bytes, const std::vector<qsizetype>& pieces)
{
    QByteArray trace, body;
    bool over = false;
    HttpAnswer answer({[&](const Head& head) {
                           FUZZ_CHECK(!over && body.isEmpty());
                           trace += head.protocol + ' ' + QByteArray::number(head.status) + ' ' +
                                    head.reason + '\n';
                           for (const auto& [name, value] : head.fields)
                               trace += name + ": " + value + '\n';
                       },
                       [&](QByteArrayView piece) {
                           FUZZ_CHECK(!over && !piece.isEmpty());
                           body += piece;
                       },
                       [&] {
                           FUZZ_CHECK(!over);
                           over = true;
                           trace += "end\n";
                       },
                       [&](const QString& reason) {
                           FUZZ_CHECK(!over);
                           over = true;
                           trace += "fail " + reason.toUtf8() + '\n';
                       }});
    qsizetype at = 0;
    for (const qsizetype n : pieces) {
        answer.take(bytes.sliced(at, n));
        at += n;
    }
    answer.closed();
    FUZZ_CHECK(over && answer.done());
    FUZZ_CHECK(body.size() <= bytes.size());
    return trace + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte cuts the rest into pieces of 1 to 16 bytes.
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    std::vector<qsizetype> pieces;
    unsigned state = data[0];
    for (qsizetype at = 0; at < bytes.size();) {
        state = state * 1103515245u + 12345u;
        const qsizetype n = qMin<qsizetype>(1 + (state >> 16) % 16, bytes.size() - at);
        pieces.push_back(n);
        at += n;
    }
    const std::vector<qsizetype> whole =
        bytes.isEmpty() ? std::vector<qsizetype>{} : std::vector<qsizetype>{bytes.size()};
    FUZZ_CHECK(events(bytes, whole) == events(bytes, pieces));
    return 0;
}
