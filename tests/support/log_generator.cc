/*
 * Writes pseudo-random amateur-radio logs in ADIF form to a ByteSink, one record at a time, so
 * only a single record is held in memory. The full log picks its layout once, may start with a
 * header, and then varies which fields each QSO carries; the short log repeats one fixed set of
 * fields. Each generator call passes a single random stream through every choice, so adding,
 * removing or moving a draw changes all the values after it.
 */
#include "support/log_generator.h"

#include <array>
#include <string_view>

#include "list/seeded_random.h"

namespace qm::tool {
namespace {

constexpr std::array<std::string_view, 9> kBands = {"160M", "80M", "40M", "30M", "20M",
                                                    "17M",  "15M", "12M", "10M"};
constexpr std::array<std::string_view, 5> kModes = {"CW", "SSB", "FT8", "RTTY", "FT4"};
constexpr std::array<std::string_view, 8> kNames = {"Hans", "José", "Ørjan", "Zoë",
                                                    "Маша", "太郎", "Ana",   "Bill"};
constexpr std::array<std::string_view, 4> kSent = {"R", "Q", "N", "Y"};
constexpr std::array<std::string_view, 4> kSentVia = {"B", "D", "E", ""};
constexpr std::array<std::string_view, 5> kAffixes = {"/P", "/M", "/QRP", "VP2E/", "3D2/"};
constexpr std::array<std::string_view, 4> kUnlisted = {"ZZ9ZZA", "XX1XX", "QQ2QQ", "KK9KKZ"};

// Pads with zeros on the left to at least `digits`: 7 in 2 digits gives "07", while 123 in 2
// digits stays "123". The size test keeps the unsigned subtraction from wrapping.
std::string Number(size_t value, size_t digits) {
  std::string text = std::to_string(value);
  return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

class LogWriter {
 public:
  // The layout is drawn once here, so line ends, tag case and field separation stay the same
  // through the whole log. Both references must outlive the writer.
  LogWriter(SeededRandom& random, ByteSink& out) : random_(random), out_(out) {
    line_end_ = random.Chance(50) ? "\r\n" : "\n";
    lower_case_ = random.Chance(30);
    field_per_line_ = random.Chance(40);
  }

  void Header() {
    if (!random_.Chance(70)) return;
    // ADIF readers recognise a header by a first character other than '<', hence the plain text
    // before the first tag.
    record_ = "Generated log" + line_end_;
    Field("ADIF_VER", "3.1.4");
    Field("PROGRAMID", "LOGGEN");
    record_ += line_end_;
    // Declares EPC as a numeric user field, which Qso writes now and then.
    Field("USERDEF1", "EPC", "N");
    record_ += "<EOH>" + line_end_ + line_end_;
    out_.Write(record_);
  }

  void Qso(const std::vector<std::string>& calls) {
    record_.clear();
    std::string call = Call(calls);
    if (!random_.Chance(1)) Field("CALL", call);
    if (!random_.Chance(2)) {
      // Days stop at 28 so that the date exists in every month; years run from 2015 to 2026.
      Field("QSO_DATE",
            "20" + Number(15 + random_.Below(12), 2) + Number(1 + random_.Below(12), 2) +
                Number(1 + random_.Below(28), 2),
            random_.Chance(20) ? "D" : "");
    }
    Field("TIME_ON", Number(random_.Below(24), 2) + Number(random_.Below(60), 2));
    Field("BAND", random_.Pick(kBands));
    Field("FREQ", std::to_string(1 + random_.Below(29)) + "." + Number(random_.Below(1000), 3));
    Field("MODE", random_.Pick(kModes));
    Field("RST_SENT", "599");
    Field("RST_RCVD", "5" + std::to_string(1 + random_.Below(9)) + "9");
    if (random_.Chance(40)) Field("NAME", random_.Pick(kNames));
    Field("QSL_SENT", random_.Pick(kSent));
    std::string_view via = random_.Pick(kSentVia);
    if (!via.empty()) Field("QSL_SENT_VIA", via);
    if (random_.Chance(10)) Field("QSL_VIA", "W" + std::to_string(random_.Below(10)) + "QSL");
    if (random_.Chance(10)) Field("APP_OTHERLOG_ID", std::to_string(random_.Next() % 100000));
    if (random_.Chance(5)) Field("EPC", std::to_string(random_.Below(5000)));
    Field("STATION_CALLSIGN", "DL1LOG");
    Field("MY_GRIDSQUARE", "JO62QM");
    // The value holds a '<' of its own, so a reader must skip it by the stated length instead of
    // searching for the next tag.
    if (random_.Chance(30)) Field("COMMENT", "tnx for the QSO <73> via the log");
    record_ += field_per_line_ ? "" : " ";
    record_ += lower_case_ ? "<eor>" : "<EOR>";
    record_ += line_end_;
    if (field_per_line_) record_ += line_end_;
    out_.Write(record_);
  }

 private:
  std::string Call(const std::vector<std::string>& calls) {
    // The empty test comes first so that no index is drawn from an empty list.
    if (calls.empty() || random_.Chance(25)) {
      return std::string(random_.Pick(kUnlisted)) + std::to_string(random_.Below(1000));
    }
    std::string call = calls[random_.Below(calls.size())];
    if (!random_.Chance(10)) return call;
    std::string_view affix = random_.Pick(kAffixes);
    // An affix ending in a slash is a prefix: "VP2E/" goes before the call, "/P" after it.
    return affix.back() == '/' ? std::string(affix) + call : call + std::string(affix);
  }

  // Puts a separator before the field unless the record is empty or already at a line start. Only
  // the name is lower-cased.
  void Field(std::string_view name, std::string_view value, std::string_view type = "") {
    if (!record_.empty() && record_.back() != '\n') record_ += field_per_line_ ? line_end_ : " ";
    record_ += '<';
    for (char c : name) record_ += lower_case_ && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    record_ += ':';
    // The length counts bytes, not characters: "José" in UTF-8 gives 5.
    record_ += std::to_string(value.size());
    if (!type.empty()) {
      record_ += ':';
      record_ += type;
    }
    record_ += '>';
    record_ += value;
  }

  SeededRandom& random_;
  ByteSink& out_;
  // The record being built; Field looks at its last character to decide on a separator.
  std::string record_;
  std::string line_end_;
  bool lower_case_;
  bool field_per_line_;
};

// A QSO as a contest or digital-mode logger writes it: nine fields on one line.
void WriteShortQso(SeededRandom& random, const std::vector<std::string>& calls, std::string& out) {
  std::string call = !calls.empty() && random.Chance(20)
                         ? calls[random.Below(calls.size())]
                         : std::string(random.Pick(kUnlisted)) + std::to_string(random.Below(1000));
  auto field = [&out](std::string_view name, std::string_view value) {
    AppendField(out, name, value);
    out += ' ';
  };
  field("CALL", call);
  field("QSO_DATE", "20" + Number(15 + random.Below(12), 2) + Number(1 + random.Below(12), 2) +
                        Number(1 + random.Below(28), 2));
  field("TIME_ON",
        Number(random.Below(24), 2) + Number(random.Below(60), 2) + Number(random.Below(60), 2));
  field("BAND", random.Pick(kBands));
  field("FREQ", std::to_string(1 + random.Below(29)) + "." + Number(random.Below(1000000), 6));
  field("MODE", random.Pick(kModes));
  field("RST_SENT", "-" + Number(random.Below(25), 2));
  field("GRIDSQUARE", "JO" + Number(random.Below(100), 2) + "QM");
  field("QSL_SENT", random.Pick(kSent));
  out += "<EOR>\r\n";
}

}  // namespace

void GenerateShortLog(uint32_t seed, size_t qsos, const std::vector<std::string>& calls,
                      ByteSink& out) {
  SeededRandom random(seed);
  std::string qso;
  for (size_t i = 0; i < qsos; ++i) {
    qso.clear();
    WriteShortQso(random, calls, qso);
    // The buffer is reused for the next QSO, so the sink must be done with these bytes when Write
    // returns.
    out.Write(qso);
  }
}

void GenerateLog(uint32_t seed, size_t qsos, const std::vector<std::string>& calls, ByteSink& out) {
  SeededRandom random(seed);
  LogWriter writer(random, out);
  writer.Header();
  for (size_t i = 0; i < qsos; ++i) writer.Qso(calls);
}

}  // namespace qm::tool
