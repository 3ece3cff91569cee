// Writes a synthetic ADIF log to standard output for the log commands' benchmarks:
//   qm_make_log CALLS_FILE QSOS [SEED [full|short|long]]
// CALLS_FILE holds the listed calls the stations are drawn from, one a line. "full" (the
// default) makes QSOs of 12 to 20 fields, "short" the short QSOs of contest and digital-mode
// loggers, nine fields on a line, and "long" the long ones of a station logger's export: 42
// fields, each on a line of its own.

#include <array>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/streamed_output.h"
#include "list/seeded_random.h"
#include "logs/adif_writer.h"
#include "support/log_generator.h"

namespace {

std::string Digits(uint64_t value, size_t digits) {
  std::string text = std::to_string(value);
  return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

// One station in five from `calls`, as in the short log; fields of the sizes a station
// logger writes.
void WriteLongLog(uint32_t seed, size_t qsos, const std::vector<std::string>& calls,
                  qm::tool::ByteSink& out) {
  constexpr std::array<std::string_view, 6> kBands = {"80M", "40M", "20M", "17M", "15M", "10M"};
  constexpr std::array<std::string_view, 4> kModes = {"CW", "SSB", "FT8", "RTTY"};
  constexpr std::array<std::string_view, 4> kSent = {"R", "Q", "N", "Y"};
  constexpr std::array<std::string_view, 4> kNames = {"Hans", "Maria", "Bill", "Ana"};
  qm::tool::SeededRandom random(seed);
  std::string qso;
  for (size_t i = 0; i < qsos; ++i) {
    qso.clear();
    auto field = [&qso](std::string_view name, std::string_view value) {
      qm::tool::AppendField(qso, name, value);
      qso += '\n';
    };
    std::string call = !calls.empty() && random.Chance(20)
                           ? calls[random.Below(calls.size())]
                           : "ZZ9ZZA" + std::to_string(random.Below(1000));
    std::string date = "20" + Digits(15 + random.Below(12), 2) + Digits(1 + random.Below(12), 2) +
                       Digits(1 + random.Below(28), 2);
    std::string time = Digits(random.Below(24), 2) + Digits(random.Below(60), 2) + "00";
    std::string_view band = random.Pick(kBands);
    std::string frequency =
        std::to_string(3 + random.Below(26)) + "." + Digits(random.Below(1000000), 6);
    field("CALL", call);
    field("QSO_DATE", date);
    field("TIME_ON", time);
    field("QSO_DATE_OFF", date);
    field("TIME_OFF", time);
    field("BAND", band);
    field("BAND_RX", band);
    field("FREQ", frequency);
    field("FREQ_RX", frequency);
    field("MODE", random.Pick(kModes));
    field("RST_SENT", "599");
    field("RST_RCVD", "5" + std::to_string(1 + random.Below(9)) + "9");
    field("TX_PWR", std::to_string(5 + random.Below(995)));
    field("NAME", random.Pick(kNames));
    field("QTH", "Some Town " + std::to_string(random.Below(100)));
    field("GRIDSQUARE", "JO" + Digits(random.Below(100), 2) + "QM");
    field("COUNTRY", "Federal Republic of Germany");
    field("DXCC", std::to_string(1 + random.Below(500)));
    field("CQZ", std::to_string(1 + random.Below(40)));
    field("ITUZ", std::to_string(1 + random.Below(90)));
    field("CONT", "EU");
    field("STATE", "NI");
    field("QSL_SENT", random.Pick(kSent));
    field("QSL_RCVD", "N");
    field("QSL_SENT_VIA", "B");
    field("LOTW_QSL_SENT", "Y");
    field("LOTW_QSL_RCVD", random.Chance(30) ? "Y" : "N");
    field("EQSL_QSL_SENT", "N");
    field("EQSL_QSL_RCVD", "N");
    field("CLUBLOG_QSO_UPLOAD_STATUS", "Y");
    field("COMMENT", "tnx QSO, 73 and good DX");
    field("PROP_MODE", "F2");
    field("ANT_AZ", std::to_string(random.Below(360)));
    field("STATION_CALLSIGN", "DL1LOG");
    field("OPERATOR", "DL1LOG");
    field("MY_GRIDSQUARE", "JO62QM");
    field("MY_CITY", "Berlin");
    field("MY_COUNTRY", "Federal Republic of Germany");
    field("MY_DXCC", "230");
    field("MY_CQ_ZONE", "14");
    field("MY_ITU_ZONE", "28");
    field("APP_LOGGER_QSO_ID", std::to_string(random.Next() % 100000000));
    qso += "<EOR>\n\n";
    out.Write(qso);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: qm_make_log CALLS_FILE QSOS [SEED [full|short|long]]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> calls;
  for (std::string call; std::getline(in, call);) {
    if (!call.empty()) calls.push_back(call);
  }
  try {
    qm::tool::StreamedOutput out;
    uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::stoul(argv[3])) : 1;
    std::string shape = argc > 4 ? argv[4] : "full";
    size_t qsos = std::stoul(argv[2]);
    if (shape == "short") {
      qm::tool::GenerateShortLog(seed, qsos, calls, out);
    } else if (shape == "long") {
      WriteLongLog(seed, qsos, calls, out);
    } else {
      qm::tool::GenerateLog(seed, qsos, calls, out);
    }
    out.Flush();
  } catch (const std::exception& error) {
    std::cerr << "qm_make_log: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
