// Find first / find next. DOS compares the pattern's name, as an 8 + 3 character template
// with '?' for every wildcard position, with each entry's blank-padded name, and selects by
// attribute inclusively: normal files always, hidden, system and directory entries only when
// the mask has their bit (read-only and archive bits of the mask are ignored; a mask of the
// volume bit alone asks for the volume label, which these drives do not have). A
// subdirectory's entries begin with "." and ".."; a drive's root has neither. DOS reports 3
// for a path that does not exist and 18 when nothing (more) matches.
//
// The search walks the directory's cached listing; it asks the host about an entry only
// when the listing cannot tell what the caller wants to know.
#include "dos/find.h"

#include <dirent.h>

#include <cstring>

#include "dos/internal/listing.h"
#include "dos/internal/names.h"
#include "dos/paths.h"

namespace dos {

namespace {

constexpr size_t DotPositions = 2;  // "." and ".." come before the listing's entries
constexpr uint8_t IgnoredMaskBits = AttrReadOnly | AttrArchive | 0x40;

const char DotFields[DotPositions][FieldNameSize + 1] = {".          ", "..         "};

// Splits a pattern into the directory it searches and the name it matches.
void SplitPattern(std::string_view pattern, std::string_view* dir, std::string_view* name) {
    size_t split = pattern.find_last_of("\\/");
    if (split == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') split = 1;
    size_t nameStart = split == std::string_view::npos ? 0 : split + 1;
    *dir = pattern.substr(0, nameStart);
    *name = pattern.substr(nameStart);
}

}  // namespace

SearchRec::SearchRec() = default;
SearchRec::~SearchRec() = default;

const std::string& SearchRec::Name() const {
    nameString_ = NameView();
    return nameString_;
}

std::string_view SearchRec::NameView() const {
    MakeName();
    return {name_, nameSize_};
}

void SearchRec::MakeName() const {
    if (nameMade_) return;
    static_assert(sizeof name_ == MaxShortNameSize);
    nameSize_ = static_cast<uint8_t>(
        FieldToName(listing_->Entries[static_cast<size_t>(current_)].Dos, name_));
    nameMade_ = true;
}

void SearchRec::ReadAttributes() const {
    if (attr_ >= 0) return;
    uint8_t attr = 0;
    uint32_t size = 0;
    if (listing_ && current_ >= 0)
        listing_->ReadAttributes(static_cast<size_t>(current_), &attr, &size);
    attr_ = attr;
    size_ = size;
}

uint8_t SearchRec::Attr() const {
    ReadAttributes();
    return static_cast<uint8_t>(attr_);
}

uint32_t SearchRec::Size() const {
    ReadAttributes();
    return static_cast<uint32_t>(size_);
}

// The bits the host's listing already tells: directory, archive (regular files), hidden, and
// system and volume label, which no host entry carries; only read-only needs the host for a
// file, and a link needs it for all.
void SearchRec::NoteKnownBits(const ListEntry& entry) {
    uint8_t type = HostType(entry);
    uint8_t hidden = IsHiddenName(entry) ? AttrHidden : 0;
    bool told = type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
    knownMask_ = told ? AttrDirectory | AttrArchive | AttrHidden | AttrSystem | AttrVolume : 0;
    knownBits_ = told ? (type == DT_REG ? AttrArchive | hidden : hidden) : 0;
}

int FindFirst(std::string_view pattern, uint8_t attrMask, SearchRec* rec) {
    rec->listing_.reset();
    rec->current_ = -1;
    rec->knownMask_ = rec->knownBits_ = 0;
    rec->nameSize_ = 0;
    rec->nameMade_ = true;
    std::string_view dir, name;
    SplitPattern(pattern, &dir, &name);
    std::string full, host, canonical;
    if (dir.find_first_of("*?") != std::string_view::npos || !FullDosPath(dir, &full) ||
        ResolveDirectory(full, &host, &canonical) != 0)
        return ErrPathNotFound;
    if (name.empty() || (attrMask & ~IgnoredMaskBits) == AttrVolume) return ErrNoMoreFiles;
    rec->listing_ = ListDirectory(host);
    if (!rec->listing_) return ErrPathNotFound;
    PatternToTemplate(name, rec->template_);
    rec->matchesAll_ = std::memcmp(rec->template_, "???????????", FieldNameSize) == 0;
    rec->mask_ = attrMask;
    rec->next_ = canonical.size() == 3 ? DotPositions : 0;
    return FindNext(rec);
}

int FindNext(SearchRec* rec) {
    if (!rec->listing_) return ErrNoMoreFiles;
    const DirListing& listing = *rec->listing_;
    bool wantsHidden = rec->mask_ & AttrHidden;
    bool wantsDirectories = rec->mask_ & AttrDirectory;
    while (rec->next_ < DotPositions + listing.Count()) {
        size_t position = rec->next_++;
        if (position < DotPositions) {
            if (!wantsDirectories || !TemplateMatches(rec->template_, DotFields[position]))
                continue;
            rec->current_ = -1;
            rec->nameSize_ = static_cast<uint8_t>(position + 1);
            std::memcpy(rec->name_, "..", rec->nameSize_);
            rec->nameMade_ = true;
            rec->attr_ = AttrDirectory;
            rec->size_ = 0;
            rec->knownMask_ = rec->knownBits_ = 0;
            return 0;
        }
        size_t i = position - DotPositions;
        const ListEntry& entry = listing.Entries[i];
        if (entry.Dos[0] == ' ') continue;
        if (!rec->matchesAll_ && !TemplateMatches(rec->template_, entry.Dos)) continue;
        if (!wantsHidden && IsHiddenName(entry)) continue;
        if (!wantsDirectories && listing.IsDirectory(i)) continue;
        rec->current_ = static_cast<long>(i);
        rec->nameMade_ = false;
        rec->attr_ = -1;
        rec->size_ = -1;
        rec->NoteKnownBits(entry);
        return 0;
    }
    rec->MakeName();  // the last match keeps its name once the search lets go of the listing
    rec->listing_.reset();
    rec->current_ = -1;
    rec->knownMask_ = rec->knownBits_ = 0;
    return ErrNoMoreFiles;
}

void ReadAfreshUnlessWatched(std::string_view dosDir) {
    std::string full, host, canonical;
    if (FullDosPath(dosDir, &full) && ResolveDirectory(full, &host, &canonical) == 0)
        ReadAgainUnlessWatched(host);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    char tmpl[FieldNameSize], field[FieldNameSize];
    PatternToTemplate(pattern, tmpl);
    return DosNameToField(name, field) && TemplateMatches(tmpl, field);
}

}  // namespace dos
