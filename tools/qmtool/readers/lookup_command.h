#ifndef QM170_TOOLS_QMTOOL_READERS_LOOKUP_COMMAND_H_
#define QM170_TOOLS_QMTOOL_READERS_LOOKUP_COMMAND_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// Looks `call` up as qm170 looks up a typed query: its routes, then the references they name,
// followed as qm170 follows them (last named first, nine pending at most, each reference once
// per call, which ends cycles of references). `key` is the call as the index holds it, the
// query its caller took it as (NormalisedCall); the builder's start and end entries are not
// found.
CallAnswer LookUpCall(const RouteData& data, const std::string& key);

// What qmtool answers for a call: its own routes, or, where the list lacks a call with a
// portable part and holds its home call (G1AHK/A, DL/G1AHK), the home call's.
struct LookupReply {
  std::string Call;   // the key looked up
  CallAnswer Answer;  // the call's answer, or its home call's
  // The answer is the home call's; Answer.Key names it.
  bool FromHomeCall() const { return Answer.Key != Call; }
};
LookupReply LookUpReply(const RouteData& data, const std::string& key);

// lookup's answers written as each is found, so that a run holds only the answer at hand: as
// text for people and grep (one block per call, one route a line), or as the one JSON document
// of docs/json.md, its calls written one after another.
class LookupWriter {
 public:
  LookupWriter(const RouteData& data, bool json, std::ostream& out)
      : data_(data), json_(json), out_(out) {}

  void Write(const LookupReply& reply);
  // A call of line `line` of the input that was refused for `problem`: the JSON document holds
  // it with its error, the text nothing (the error goes to standard error).
  void Refused(std::string_view call, size_t line, const std::string& problem);
  // Closes the document, once every call is written; nothing when none was.
  void End();

 private:
  // What comes before the call about to be written.
  void Separate();

  const RouteData& data_;
  bool json_;
  std::ostream& out_;
  size_t calls_ = 0;  // written to the document or as blocks
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_READERS_LOOKUP_COMMAND_H_
