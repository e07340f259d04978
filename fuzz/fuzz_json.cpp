// The JSON reader on any bytes (Qt's parser below it): element by element it gives exactly what
// one document of the whole text gives, stations, notices and error alike; and the writer's
// output reads back whole.
#include "FuzzSupport.h"

#include "formats/StationsJson.h"

namespace {

struct Outcome {
    Stations stations;
    QStringList notices;
    QString error;
};

Outcome run(Stations (*parse)(QByteArrayView, const QString&, Report&), const QByteArray& bytes)
{
    Outcome outcome;
    Report report;
    try {
        outcome.stations = parse(bytes, QStringLiteral("x.json"), report);
    } catch (const ConversionError& error) {
        outcome.error = error.message();
    }
    outcome.notices = describe(report);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const Outcome fast = run(parseStationsJson, bytes);
    const Outcome whole = run(parseStationsJsonDocument, bytes);
    FUZZ_CHECK(fast.stations == whole.stations);
    FUZZ_CHECK(fast.notices == whole.notices);
    FUZZ_CHECK(fast.error == whole.error);
    if (!fast.error.isEmpty())
        return 0;
    QByteArray written;
    Report writing;
    writeStationsJson(fast.stations, QStringLiteral("out.json"), writing, [&](QByteArrayView b) {
        written.append(b);
        return true;
    });
    Report again;
    FUZZ_CHECK(parseStationsJson(written, QStringLiteral("out.json"), again) ==
               withAddresses(fast.stations));
    FUZZ_CHECK(again.isEmpty());
    return 0;
}
