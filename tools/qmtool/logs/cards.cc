#include "logs/cards.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/text.h"
#include "common/csv_field.h"
#include "common/plural.h"
#include "common/printable_text.h"
#include "logs/adif_writer.h"
#include "readers/route_words.h"

namespace qm::tool {
namespace {

// Output is made in a buffer and written in pieces of about this size.
constexpr size_t kPrintedPiece = size_t{1} << 20;

std::string_view Trimmed(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                            value.back() == '\n'))
    value.remove_suffix(1);
  return value;
}

// The fields cards reads, each the first of its name, trimmed; found in one pass.
struct QsoValues {
  std::string_view Call, QsoDate, TimeOn, Band, Mode, RstSent, Sent, SentVia, Via;
  bool Repaired = false;  // a length cut or a missing <EOR>
};

QsoValues ValuesOf(const AdifRecord& record) {
  QsoValues values;
  values.Repaired = record.EndMissing;
  std::array<bool, 9> found{};
  auto take = [&](size_t slot, std::string_view& value, const AdifField& field,
                  std::string_view name) {
    if (found[slot] || !IsFieldName(field.Name, name)) return false;
    found[slot] = true;
    value = Trimmed(field.Value);
    return true;
  };
  for (const AdifField& field : record.Fields) {
    values.Repaired |= field.Repaired;
    switch (field.Name.size()) {
      case 4:
        take(0, values.Call, field, "CALL") || take(1, values.Band, field, "BAND") ||
            take(2, values.Mode, field, "MODE");
        break;
      case 7:
        take(3, values.TimeOn, field, "TIME_ON") || take(4, values.Via, field, "QSL_VIA");
        break;
      case 8:
        take(5, values.QsoDate, field, "QSO_DATE") || take(6, values.RstSent, field, "RST_SENT") ||
            take(7, values.Sent, field, "QSL_SENT");
        break;
      case 12:
        take(8, values.SentVia, field, "QSL_SENT_VIA");
        break;
      default:
        break;
    }
  }
  return values;
}

// Whether a value is the one letter `upper`, in either case.
bool IsLetter(std::string_view value, char upper) {
  return value.size() == 1 && (value[0] == upper || value[0] == upper - 'A' + 'a');
}

bool NeedsCard(const QsoValues& values, const CardOptions& options) {
  if (IsLetter(values.SentVia, 'E')) return false;
  if (IsLetter(values.Sent, 'R') || IsLetter(values.Sent, 'Q')) return true;
  return options.All && !IsLetter(values.Sent, 'Y');
}

// A card's place in the order of the lists: direct cards first, then by destination, each
// destination's cards in log order. High and Low hold, from their first bit on, the section,
// the destination's first eleven bytes, its size up to 12 and the card's place, so that the
// two numbers compare as the cards do but for two destinations that both fill those bytes,
// which are compared whole.
struct Ranked {
  uint64_t High;
  uint64_t Low;

  CardList::Place Place() const { return static_cast<CardList::Place>(Low); }
  // All but the place.
  uint64_t Destination() const { return Low >> 32; }
  bool Whole() const { return (Low >> 35 & 0xf) <= kRankedBytes; }

  static constexpr size_t kRankedBytes = 11;
};

Ranked RankedOf(std::string_view via, bool direct, CardList::Place place) {
  auto byte = [&via](size_t i) -> uint64_t {
    return i < via.size() ? static_cast<unsigned char>(via[i]) : 0;
  };
  uint64_t high = direct ? 0 : uint64_t{1} << 63;
  for (size_t i = 0; i < 7; ++i) high |= byte(i) << (55 - 8 * i);
  high |= byte(7) >> 1;
  uint64_t low = (byte(7) & 1) << 63 | byte(8) << 55 | byte(9) << 47 | byte(10) << 39;
  low |= std::min<uint64_t>(via.size(), Ranked::kRankedBytes + 1) << 35 | place;
  return {high, low};
}

// The cards in the lists' order, with what sorting and grouping compare.
class CardOrder {
 public:
  explicit CardOrder(const CardList& cards) : cards_(cards) {
    ranked_.reserve(cards.size());
    cards.ForEach([this](const Card& card, CardList::Place place) {
      ranked_.push_back(RankedOf(card.Via, card.Direct, place));
      direct_ += card.Direct;
    });
    std::sort(ranked_.begin(), ranked_.end(), [this](const Ranked& a, const Ranked& b) {
      if (a.High != b.High) return a.High < b.High;
      if (a.Destination() == b.Destination() && !a.Whole()) {
        int order = cards_.At(a.Place()).Via.compare(cards_.At(b.Place()).Via);
        if (order != 0) return order < 0;
      }
      return a.Low < b.Low;
    });
  }

  size_t size() const { return ranked_.size(); }
  size_t direct() const { return direct_; }
  // The card at `index`, with the one kAhead after it asked of the memory already.
  Card At(size_t index) const {
    if (index + kAhead < ranked_.size())
      __builtin_prefetch(cards_.BytesAt(ranked_[index + kAhead].Place()));
    return cards_.At(ranked_[index].Place());
  }
  // Where the group that begins at `index` ends.
  size_t GroupEnd(size_t index) const {
    size_t end = index + 1;
    while (end < ranked_.size() && SameGroup(index, end)) ++end;
    return end;
  }
  // How many destinations, direct and other apart.
  size_t Groups() const {
    size_t groups = 0;
    for (size_t index = 0; index < ranked_.size(); index = GroupEnd(index)) ++groups;
    return groups;
  }

 private:
  static constexpr size_t kAhead = 8;
  bool SameGroup(size_t a, size_t b) const {
    const Ranked& first = ranked_[a];
    const Ranked& other = ranked_[b];
    if (first.High != other.High || first.Destination() != other.Destination()) return false;
    return first.Whole() || cards_.At(first.Place()).Via == cards_.At(other.Place()).Via;
  }

  const CardList& cards_;
  std::vector<Ranked> ranked_;
  size_t direct_ = 0;
};

// Text made in a buffer and written to `out` a piece at a time.
class Printed {
 public:
  explicit Printed(std::ostream& out) : out_(out) { text_.reserve(kPrintedPiece + 4096); }
  ~Printed() { Flush(); }
  Printed(const Printed&) = delete;
  Printed& operator=(const Printed&) = delete;

  std::string& text() { return text_; }
  // Writes the buffer out once a piece is full.
  void Line() {
    if (text_.size() >= kPrintedPiece) Flush();
  }
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  std::ostream& out_;
  std::string text_;
};

void AppendPadded(std::string& out, std::string_view text, size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// A QSO as the lists show it; a QSL_VIA that names no call follows, for the operator to read.
void AppendQsoLine(const Card& card, std::string& out) {
  out += "  ";
  AppendPadded(out, card.Call, 13);
  out += ' ';
  AppendPadded(out, card.QsoDate, 8);
  out += "  ";
  AppendPadded(out, card.TimeOn, 6);
  out += "  ";
  AppendPadded(out, card.Band, 6);
  out += "  ";
  if (card.ViaText.empty()) {
    out += card.Mode;
    out += '\n';
    return;
  }
  AppendPadded(out, card.Mode, 6);
  out += "  QSL_VIA \"";
  out += PrintableText(card.ViaText);
  out += "\"\n";
}

// The address of a group's cards, each time it changes from one card to the next; for a direct
// card without one, with `notes`, that the list holds none, once.
class AddressLines {
 public:
  AddressLines(bool direct, bool notes) : direct_(direct), notes_(notes) {}

  void Before(const Card& card, std::string& out) {
    if (card.Address.empty()) {
      if (direct_ && notes_ && !said_none_) out += "  no address in the list\n";
      said_none_ |= direct_ && notes_;
    } else if (card.Address != shown_) {
      out += "  address: ";
      out += PrintableText(card.Address);
      out += '\n';
    }
    shown_ = card.Address;
  }

 private:
  bool direct_;
  bool notes_;
  bool said_none_ = false;
  std::string_view shown_;
};

void PrintSection(const char* title, const CardOrder& order, bool direct, bool notes,
                  bool& first_section, Printed& printed) {
  size_t begin = direct ? 0 : order.direct();
  size_t end = direct ? order.direct() : order.size();
  if (begin == end) return;
  std::string& out = printed.text();
  out += first_section ? "" : "\n";
  out += title;
  out += '\n';
  first_section = false;
  for (size_t group = begin; group < end;) {
    size_t group_end = order.GroupEnd(group);
    Card first = order.At(group);
    out += '\n';
    out += first.Via;
    out += ": ";
    out += Counted(group_end - group, "card", "cards");
    out += '\n';
    AddressLines addresses(direct, notes);
    addresses.Before(first, out);
    AppendQsoLine(first, out);
    for (size_t index = group + 1; index < group_end; ++index) {
      Card card = order.At(index);
      addresses.Before(card, out);
      AppendQsoLine(card, out);
      printed.Line();
    }
    printed.Line();
    group = group_end;
  }
}

// The QSOs that get no card, and the total line.
void PrintPiratesAndTotal(const LogCards& log, const CardOrder& order, bool first_section,
                          Printed& printed) {
  std::string& out = printed.text();
  if (log.Pirates.size() > 0) {
    out += first_section ? "" : "\n";
    out += "Pirates, no card to send\n\n";
    first_section = false;
    log.Pirates.ForEach([&](const Card& card, CardList::Place) {
      AppendQsoLine(card, out);
      printed.Line();
    });
  }
  size_t cards = order.size();
  out += first_section ? "" : "\n";
  out += "Total: " + Counted(cards, "card", "cards") + " in " +
         Counted(order.Groups(), "group", "groups") + ", " + std::to_string(order.direct()) +
         " direct, " + std::to_string(cards - order.direct()) + " bureau and other";
  if (log.WithoutCall > 0 || log.Pirates.size() > 0) {
    out += "; no card for " + Counted(log.WithoutCall, "QSO without CALL", "QSOs without CALL") +
           " and " + Counted(log.Pirates.size(), "QSO of a pirate", "QSOs of pirates");
  }
  out += '\n';
}

// The bytes of a card's header: its flags, then the numbers of its shared texts.
enum CardFlags : uint8_t {
  kDirect = 1,
  kViaIsCall = 2,    // the call is where the card goes: its text is kept once
  kRouted = 4,       // the number of its route's texts follows
  kCommonWords = 8,  // the number of its band, mode, RST and QSL_SENT_VIA follows
  kLongSizes = 16,   // its sizes take four bytes each, not one
  kCommonDate = 32,  // the number of its QSO date follows
};

constexpr size_t kMostWordSets = 65535;

void AppendNumber(std::string& out, uint32_t number, size_t bytes) {
  std::array<char, 4> little_endian;
  for (size_t i = 0; i < little_endian.size(); ++i)
    little_endian[i] = static_cast<char>(number >> (8 * i) & 0xff);
  out.append(little_endian.data(), bytes);
}

// A multiply and a shift per eight bytes, for the tables of shared texts.
uint64_t TextHash(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  uint64_t hash = text.size() * kMultiplier;
  while (!text.empty()) {
    uint64_t word = 0;
    size_t size = std::min(text.size(), sizeof word);
    std::memcpy(&word, text.data(), size);
    text.remove_prefix(size);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  return hash * kMultiplier ^ (hash >> 32);
}

uint32_t NumberAt(const char* bytes, size_t size) {
  uint32_t number = 0;
  for (size_t i = 0; i < size; ++i)
    number |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return number;
}

}  // namespace

std::optional<uint32_t> CardList::SharedTexts::NumberOf(std::span<const std::string_view> texts,
                                                        size_t most) {
  key_.clear();
  for (std::string_view text : texts) {
    AppendNumber(key_, static_cast<uint32_t>(text.size()), 4);
    key_ += text;
  }
  uint64_t hash = TextHash(key_);
  if (slots_.empty()) slots_.assign(64, 0);
  size_t slot = SlotOf(hash);
  if (slots_[slot] != 0) return static_cast<uint32_t>((slots_[slot] & UINT32_MAX) - 1);
  if (sets_.size() == most) return std::nullopt;
  auto number = static_cast<uint32_t>(sets_.size());
  sets_.push_back(key_);
  slots_[slot] = (hash & ~uint64_t{UINT32_MAX}) | (number + 1);
  if (2 * sets_.size() > slots_.size()) {
    std::vector<uint64_t> taken(2 * slots_.size(), 0);
    taken.swap(slots_);
    for (uint64_t entry : taken) {
      if (entry == 0) continue;
      size_t at = TextHash(sets_[(entry & UINT32_MAX) - 1]) & (slots_.size() - 1);
      while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = entry;
    }
  }
  return number;
}

size_t CardList::SharedTexts::SlotOf(uint64_t hash) const {
  size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    uint64_t entry = slots_[at];
    if (entry == 0) return at;
    if ((entry ^ hash) >> 32 == 0 && sets_[(entry & UINT32_MAX) - 1] == key_) return at;
  }
}

void CardList::SharedTexts::Get(uint32_t number, std::span<std::string_view> texts) const {
  std::string_view set = sets_[number];
  for (std::string_view& text : texts) {
    uint32_t size = NumberAt(set.data(), 4);
    text = set.substr(4, size);
    set.remove_prefix(4 + size);
  }
}

void CardList::Add(const Card& card) {
  std::array<std::string_view, 3> route = {card.Route, card.Address, card.Meaning};
  std::array<std::string_view, 4> words = {card.Band, card.Mode, card.RstSent, card.SentVia};
  uint8_t flags = card.Direct ? kDirect : 0;
  if (card.Via == card.Call) flags |= kViaIsCall;
  std::optional<uint32_t> route_number;
  if (!card.Route.empty() || !card.Address.empty() || !card.Meaning.empty()) {
    route_number = routes_.NumberOf(route, UINT32_MAX);
    flags |= kRouted;
  }
  std::optional<uint32_t> words_number = words_.NumberOf(words, kMostWordSets);
  if (words_number) flags |= kCommonWords;
  std::optional<uint32_t> date_number = dates_.NumberOf({&card.QsoDate, 1}, kMostWordSets);
  if (date_number) flags |= kCommonDate;
  std::array<std::string_view, 9> texts;
  size_t count = 0;
  if (!(flags & kViaIsCall)) texts[count++] = card.Via;
  texts[count++] = card.Call;
  if (!date_number) texts[count++] = card.QsoDate;
  texts[count++] = card.TimeOn;
  if (!words_number) {
    for (std::string_view text : words) texts[count++] = text;
  }
  texts[count++] = card.ViaText;
  size_t size = 0;
  for (size_t i = 0; i < count; ++i) {
    size += texts[i].size();
    if (texts[i].size() > UINT8_MAX) flags |= kLongSizes;
  }
  size_t size_bytes = flags & kLongSizes ? 4 : 1;
  size += 1 + (route_number ? 4 : 0) + (words_number ? 2 : 0) + (date_number ? 2 : 0) +
          count * size_bytes;
  // Each card begins on a place of its own.
  size += (kPlaceBytes - size % kPlaceBytes) % kPlaceBytes;
  if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
    size_t places = (size + kBlockBytes - 1) / kBlockBytes;
    if (block_at_.size() + places > (size_t{UINT32_MAX} + 1) / kBlockPlaces)
      throw std::runtime_error("the log asks for more cards than " +
                               std::to_string((size_t{UINT32_MAX} + 1) * kPlaceBytes >> 30) +
                               " GiB of them hold");
    blocks_.emplace_back().reserve(places * kBlockBytes);
    block_starts_.push_back(block_at_.size());
    block_at_.insert(block_at_.end(), places, static_cast<uint32_t>(blocks_.size() - 1));
  }
  std::string& block = blocks_.back();
  size_t begin = block.size();
  if (count_ % kMarkEvery == 0) marks_.push_back(PlaceOf(blocks_.size() - 1, begin));
  block += static_cast<char>(flags);
  if (route_number) AppendNumber(block, *route_number, 4);
  if (words_number) AppendNumber(block, *words_number, 2);
  if (date_number) AppendNumber(block, *date_number, 2);
  for (size_t i = 0; i < count; ++i)
    AppendNumber(block, static_cast<uint32_t>(texts[i].size()), size_bytes);
  for (size_t i = 0; i < count; ++i) block += texts[i];
  block.resize(begin + size);
  ++count_;
}

std::pair<size_t, size_t> CardList::Where(Place place) const {
  size_t block = block_at_[place / kBlockPlaces];
  return {block, (place - block_starts_[block] * kBlockPlaces) * kPlaceBytes};
}

const char* CardList::BytesAt(Place place) const {
  auto [block, at] = Where(place);
  return blocks_[block].data() + at;
}

Card CardList::At(Place place, size_t& end) const {
  auto [block_number, at] = Where(place);
  const std::string& block = blocks_[block_number];
  const char* bytes = block.data() + at;
  auto flags = static_cast<uint8_t>(*bytes++);
  Card card;
  card.Direct = (flags & kDirect) != 0;
  if (flags & kRouted) {
    std::array<std::string_view, 3> route;
    routes_.Get(NumberAt(bytes, 4), route);
    card.Route = route[0];
    card.Address = route[1];
    card.Meaning = route[2];
    bytes += 4;
  }
  std::array<std::string_view, 4> words;
  if (flags & kCommonWords) {
    words_.Get(NumberAt(bytes, 2), words);
    bytes += 2;
  }
  if (flags & kCommonDate) {
    dates_.Get(NumberAt(bytes, 2), {&card.QsoDate, 1});
    bytes += 2;
  }
  std::array<std::string_view*, 9> texts;
  size_t count = 0;
  if (!(flags & kViaIsCall)) texts[count++] = &card.Via;
  texts[count++] = &card.Call;
  if (!(flags & kCommonDate)) texts[count++] = &card.QsoDate;
  texts[count++] = &card.TimeOn;
  if (!(flags & kCommonWords)) {
    for (std::string_view& word : words) texts[count++] = &word;
  }
  texts[count++] = &card.ViaText;
  size_t size_bytes = flags & kLongSizes ? 4 : 1;
  const char* text = bytes + count * size_bytes;
  for (size_t i = 0; i < count; ++i) {
    uint32_t size = NumberAt(bytes + i * size_bytes, size_bytes);
    *texts[i] = std::string_view(text, size);
    text += size;
  }
  if (flags & kViaIsCall) card.Via = card.Call;
  card.Band = words[0];
  card.Mode = words[1];
  card.RstSent = words[2];
  card.SentVia = words[3];
  end = static_cast<size_t>(text - block.data());
  end += (kPlaceBytes - end % kPlaceBytes) % kPlaceBytes;
  return card;
}

Card CardList::operator[](size_t index) const {
  Place place = marks_[index / kMarkEvery];
  for (size_t skipped = 0; skipped < index % kMarkEvery; ++skipped) {
    size_t end = 0;
    At(place, end);
    size_t block = Where(place).first;
    place = end < blocks_[block].size() ? PlaceOf(block, end) : PlaceOf(block + 1, 0);
  }
  return At(place);
}

namespace {

// What a QSO is to cards.
enum class CardFate {
  kNotAsked,     // no card asked for, or none at all (sent, electronically only)
  kWithoutCall,  // asked, but the QSO has no call
  kPirate,       // asked, but the route in force calls the station a pirate
  kCard,         // a card to send
};

// Decides what `values` are to cards and, for a card or a pirate's, fills in `card`, whose
// texts may lie in `call` and `via`.
CardFate CardOf(const QsoValues& values, RouteBook& book, const CardOptions& options,
                std::string& call, std::string& via, Card& card) {
  if (!NeedsCard(values, options)) return CardFate::kNotAsked;
  call = UpperCase(values.Call);
  if (call.empty()) return CardFate::kWithoutCall;
  RouteBook::Found found = book.Find(call);
  // Parsed for every card: an unlisted station's card may go to a listed call's address.
  std::optional<Day> day = ParseAdifDate(values.QsoDate);
  const IssueRoutes* issue = found.Routes ? found.Routes->InForce(day, options.Current) : nullptr;
  via = values.Via.empty() ? std::string() : DestinationIn(values.Via);
  std::string_view via_text = via.empty() ? values.Via : std::string_view();
  if (via.empty() && issue) via = ViaCallFor(*issue, call);
  if (via.empty()) via = call;
  bool pirate = issue && issue->Meaning == RouteMeaning::kPirate;
  std::string_view address;
  if (!pirate) {
    // A card to the station itself takes the address of the base call whose routes it has.
    bool to_base_call = via == call && !found.BaseCall.empty();
    address = book.AddressOf(to_base_call ? std::string_view(found.BaseCall) : via, day,
                             options.Current, issue);
  }
  card = Card{via,
              call,
              values.QsoDate,
              values.TimeOn,
              values.Band,
              values.Mode,
              values.RstSent,
              values.SentVia,
              issue ? std::string_view(issue->Text) : std::string_view(),
              address,
              issue ? MeaningName(issue->Meaning) : std::string_view(),
              via_text,
              IsLetter(values.SentVia, 'D')};
  return pirate ? CardFate::kPirate : CardFate::kCard;
}

// The record as it was but for a repaired length written as it was repaired and a missing
// <EOR> added, and, with a `date`, QSL_SENT Y and QSLSDATE that date.
void WriteMarked(const AdifRecord& record, std::optional<std::string_view> date, std::string& out) {
  std::string_view bytes = record.Bytes;
  bool sent_written = false;
  bool date_written = false;
  size_t copied = 0;
  auto write = [&](const AdifField& field, std::string_view value) {
    out.append(bytes.substr(copied, field.Begin - copied));
    AppendField(out, field.Name, value, field.Type);
    copied = field.End;
  };
  for (const AdifField& field : record.Fields) {
    if (date && !sent_written && IsFieldName(field.Name, "QSL_SENT")) {
      write(field, "Y");
      sent_written = true;
    } else if (date && !date_written && IsFieldName(field.Name, "QSLSDATE")) {
      write(field, *date);
      date_written = true;
    } else if (field.Repaired) {
      write(field, field.Value);
    }
  }
  out.append(bytes.substr(copied, record.EndTag - copied));
  std::string_view gap = GapBeforeEnd(record);
  if (date && !sent_written) {
    AppendField(out, "QSL_SENT", "Y");
    out += gap;
  }
  if (date && !date_written) {
    AppendField(out, "QSLSDATE", *date);
    out += gap;
  }
  out.append(bytes.substr(record.EndTag));
  if (record.EndMissing) out += "<EOR>";
}

}  // namespace

LogCards CollectCards(AdifReader& reader, RouteBook& book, const CardOptions& options) {
  LogCards log;
  AdifRecord record;
  std::string call;
  std::string via;
  Card card;
  while (reader.Next(record)) {
    if (record.Header) continue;
    switch (CardOf(ValuesOf(record), book, options, call, via, card)) {
      case CardFate::kNotAsked:
        continue;
      case CardFate::kWithoutCall:
        ++log.WithoutCall;
        break;
      case CardFate::kPirate:
        log.Pirates.Add(card);
        break;
      case CardFate::kCard:
        log.Cards.Add(card);
        break;
    }
    ++log.Asked;
  }
  return log;
}

size_t MarkCardsSent(AdifReader& reader, RouteBook& book, const CardOptions& options,
                     std::string_view date, ByteSink& out) {
  size_t marked = 0;
  AdifRecord record;
  std::string call;
  std::string via;
  Card card;
  std::string written;
  while (reader.Next(record)) {
    QsoValues values = ValuesOf(record);
    bool mark = !record.Header && CardOf(values, book, options, call, via, card) == CardFate::kCard;
    marked += mark;
    if (!mark && !values.Repaired) {
      out.Write(record.Bytes);
      continue;
    }
    written.clear();
    WriteMarked(record, mark ? std::optional(date) : std::nullopt, written);
    out.Write(written);
  }
  out.Write(reader.Rest());
  return marked;
}

void PrintCards(const LogCards& cards, std::ostream& out, bool notes) {
  CardOrder order(cards.Cards);
  Printed printed(out);
  bool first_section = true;
  PrintSection("Direct cards", order, true, notes, first_section, printed);
  PrintSection("Bureau and other cards", order, false, notes, first_section, printed);
  PrintPiratesAndTotal(cards, order, first_section, printed);
}

void PrintCardsCsv(const LogCards& cards, std::ostream& out, std::ostream& summary) {
  CardOrder order(cards.Cards);
  {
    Printed printed(out);
    std::string& line = printed.text();
    line +=
        "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
        "qsl_via_text\r\n";
    for (size_t index = 0; index < order.size(); ++index) {
      Card card = order.At(index);
      for (std::string_view value :
           {card.Via, card.Call, card.QsoDate, card.TimeOn, card.Band, card.Mode, card.RstSent,
            card.SentVia, card.Route, card.Address, card.Meaning}) {
        AppendCsvField(value, line);
        line += ',';
      }
      AppendCsvField(card.ViaText, line);
      line += "\r\n";
      printed.Line();
    }
  }
  if (cards.WithoutCall > 0 || cards.Pirates.size() > 0) {
    Printed printed(summary);
    PrintPiratesAndTotal(cards, order, true, printed);
  }
}

std::string NoCardAsked(const std::string& log, const CardOptions& options) {
  // With All, NeedsCard turns a QSO away for just the two reasons named here; the text must follow
  // any change there.
  if (options.All) {
    return log +
           ": no card to send: every QSO has QSL_SENT Y or was confirmed electronically "
           "only (QSL_SENT_VIA E)";
  }
  return log +
         ": no QSO has QSL_SENT R or Q (requested or queued); --all lists every card not "
         "sent (QSL_SENT not Y)";
}

}  // namespace qm::tool
