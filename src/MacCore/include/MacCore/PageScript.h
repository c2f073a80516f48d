#pragma once

// The scripts the app puts into pages are plain .js files compiled in
// (cmake/PageScripts.cmake); what changes from page to page goes into their
// slots, written @NAME@.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace holmvik::pagescript {

struct Slot {
  std::string_view name;  // without the @s
  std::string_view value;
};

// `script` with each of the named slots replaced by its value, in one pass:
// a value is put in as it is, never read again for slots. Any other @ is
// left alone.
std::string fill(std::string_view script, std::initializer_list<Slot> slots);

}  // namespace holmvik::pagescript
