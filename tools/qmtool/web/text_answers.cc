#include "web/text_answers.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "common/normalised_call.h"
#include "web/request_target.h"

namespace qm::tool {
namespace {

constexpr std::string_view kTextPrefix = "/api/v1/text/";

// The call that `target` asks for in one of the forms, as the answers read it; nullopt when
// it is none of them.
std::optional<std::string> AskedCall(const RequestTarget& target, bool& page, bool& page_answer) {
  const std::string& path = target.RawPath;
  page = path == "/";
  page_answer = path == "/page/answer";
  if (page || page_answer) {
    std::optional<std::string> call = target.Value("call");
    if (!call) return std::nullopt;
    // Blanks at its ends dropped, as the page drops them.
    return std::string(TrimTrailingBlanks(TrimLeadingBlanks(*call)));
  }
  if (!path.starts_with(kTextPrefix)) return std::nullopt;
  return PercentDecoded(std::string_view(path).substr(kTextPrefix.size()));
}

// `key` as a target's path or query writes it, every byte but a letter or a digit escaped.
std::string Escaped(const std::string& key) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : key) {
    if (std::isalnum(c) != 0) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  return escaped;
}

}  // namespace

std::shared_ptr<const PreparedResponse> TextAnswers::Find(
    const WebRequest& request, const std::shared_ptr<const ServedList>& list) {
  if (request.Method != "GET" && request.Method != "HEAD") return nullptr;
  // Most requests are lookups, told apart without parsing their targets.
  if (!request.Target.starts_with(kTextPrefix) && !request.Target.starts_with("/?") &&
      !request.Target.starts_with("/page/answer?"))
    return nullptr;
  std::optional<RequestTarget> target = ParseRequestTarget(request.Target);
  if (!target) return nullptr;
  bool page = false;
  bool page_answer = false;
  std::optional<std::string> asked = AskedCall(*target, page, page_answer);
  if (!asked) return nullptr;
  NormalisedCall call(*asked);
  if (!call.Accepted() || list->TextFileOf(call.Key()) == nullptr) return nullptr;
  Form form = page ? Form::kPage : page_answer ? Form::kPageAnswer : Form::kText;
  std::shared_ptr<Version> version = VersionOf(list);
  auto slot = version->Slots.find({form, call.Key()});
  if (slot == version->Slots.end()) return nullptr;
  bool made = false;
  std::call_once(slot->second.Made, [&] {
    // The key written as the page itself links to it.
    std::string canonical = (form == Form::kPage         ? std::string("/?call=")
                             : form == Form::kPageAnswer ? std::string("/page/answer?call=")
                                                         : std::string(kTextPrefix)) +
                            Escaped(call.Key());
    slot->second.Answer = Prepare(build_({"GET", canonical, {}, {}}, *list));
    made = true;
  });
  (made ? misses_ : hits_).fetch_add(1, std::memory_order_relaxed);
  return slot->second.Answer;
}

std::shared_ptr<TextAnswers::Version> TextAnswers::VersionOf(
    const std::shared_ptr<const ServedList>& list) {
  std::lock_guard lock(mutex_);
  if (version_ && version_->List == list) return version_;
  // The answers of the version before go with the last request that holds them.
  version_ = std::make_shared<Version>();
  version_->List = list;
  for (const std::string& key : list->TextKeys())
    for (Form form : {Form::kText, Form::kPage, Form::kPageAnswer}) version_->Slots[{form, key}];
  return version_;
}

}  // namespace qm::tool
