// The Windows rules of a folder listing that tests check directly: what an entry's attributes and
// reparse tag, as the listing gives them, say about it.
#pragma once

namespace tovrik::launcher::windows {

struct ListingFacts {
  bool folder = false;
  bool link = false;      // a symbolic link, junction, mount point or other name surrogate
  bool notLocal = false;  // offline, or a placeholder recalled on open or on data access
};

// `reparseTag` is the listing's tag of a reparse point; `tagKnown` is false when only the
// attributes could be read (a drive's root), and an unknown reparse point then counts as a link.
// A reparse point whose tag is no name surrogate (deduplicated or cloud files) is a plain file or
// folder as far as links go; a tag of 0 (which Wine gives for a Unix symbolic link) is a link.
ListingFacts listingFacts(unsigned long attributes, unsigned long reparseTag, bool tagKnown);

}  // namespace tovrik::launcher::windows
