#pragma once

// The data files the game needs, by name: the search for the folder holding them
// (file_places.cpp) and the page that fetches them take them from here. Kept in the plain form of
// the page's contract (see src/web/web_contract.h, which includes this header), so the page's
// contract.js is made from it too.
namespace datafiles {

inline constexpr const char* kDataFiles[] = {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT",
                                             "INSTRUCT.PIC"};

}  // namespace datafiles
