#include "lifecycle/loading.h"
#include "lifecycle/soundness.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/gdict.h"
#include "store/loaders.h"
#include "store/pack_header.h"
#include "store/perm_tables.h"
#include "store/word_lists.h"
#include "users/maps.h"

namespace {

// Of the dictionary file whose header is in gdict_hdr.
unsigned gdict_parity;

// The last pack of an odd ring shares its dictionary file with pack 0, so its rollover overwrites the file that it was
// loaded from, having written the same to the other one first. That newer dictionary serves as well: the interrupted
// rollover costs the pack its stories in any case.
bool Was_Stopped_In_Odd_Wrap() {
  uint8_t in_save = 0;
  return cur_pack % 2 == Pack_After(cur_pack) % 2 &&
         Read_Region(Pack_Header_Region(cur_pack).Part(offsetof(PACKHDR, in_save), 1), &in_save) == 0 && in_save;
}

int Load_Gdict_Header(unsigned parity) { return Load_Region(Gdict_Header_Region(gdict_parity = parity), &gdict_hdr); }

int Load_Pack_Headers() {
  if (const int rc = Load_Region(Pack_Header_Region(0, num_packs), pack_hdr[0])) return rc;
  for (PACKHDR* hdr : std::span(pack_hdr, num_packs)) {
    // Nothing is to be loaded by the counters of a pack that counts as empty.
    if (hdr->in_save || hdr->stor == 0) Init_Pack_Hdr(hdr);
    if (!Is_Sound(*hdr)) return Fail_With(kErrStructure);
  }
  return 0;
}

int Load_Rolled_Packs() {
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (Load_Region(Local_Sym_Region(pack), pack_lsym[pack]) ||
        Load_Region(Common_Head_Region(pack), core_tail[pack])) {
      return kErrFailure;
    }
    if (pack == cur_pack) continue;
    if (Alloc_Pack_Buf(pack) || Load_Region(Word_List_Region(pack).Head(Word_List_Bytes(pack)), pack_lword_off[pack])) {
      return kErrFailure;
    }
    if (!Is_Word_List_Sound(pack)) return Fail_With(kErrStructure);
  }
  return Alloc_Max_Pack_Buf(&pack_lword_off[num_packs], &pack_lword_text[num_packs]);
}

int Load_Count_Rows() {
  for (const uint16_t pair : kBitmapPairs) {
    if (const int rc = Load_Region(Count_Region(pair, 0, Bitmap_Owners(pair)), Count_Rows(pair)[0])) return rc;
  }
  return 0;
}

template <typename Record, typename PackSamples>
int Sample(Region table, Record* buffer, uint16_t records, PackSamples* samples) {
  const int rc = Load_Region(table, buffer);
  if (rc == 0) samples->Take(buffer, records);
  return rc;
}

}  // namespace

int Load_Region(Region region, void* out) { return Read_Region(region, out) == 0 ? 0 : Fail_With(kErrRead); }

int Load_Glob_Hdr() {
  RingPosition position;
  if (const int rc = Load_Region(kRingPositionRegion, &position)) return rc;
  if (position.cur_pack >= num_packs || position.oldest_pack >= num_packs) return Fail_With(kErrStructure);
  cur_pack = position.cur_pack;
  oldest_pack = position.oldest_pack;

  if (const int rc = Load_Gdict_Header(cur_pack % 2)) return rc;
  if (gdict_hdr.gdstate == kGdictBeingWritten && Was_Stopped_In_Odd_Wrap()) {
    if (const int rc = Load_Gdict_Header((cur_pack + 1) % 2)) return rc;
  }
  if (gdict_hdr.gdstate == kGdictBeingWritten) return kErrInconsistent;
  return Is_Sound(gdict_hdr) && Fits_Files(gdict_hdr) ? 0 : Fail_With(kErrStructure);
}

int Load_Perm_Mem() {
  if (Load_Feed_Map() || Load_Profile_Map()) return kErrFailure;
  if (Read_Prfinfo() != 0) return Fail_With(kErrRead);
  return Load_Pack_Headers() || Load_Pack_Samples() || Load_Rolled_Packs() || Load_Count_Rows() || Load_User_Rows()
             ? kErrFailure
             : 0;
}

int Load_Pack_Samples() {
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    const PACKHDR& hdr = *pack_hdr[pack];
    if (Sample(Sym_Region(pack), sym_ref_buf, hdr.syms, &sym_samples[pack]) ||
        Sample(Subj_Region(pack), subj_ref_buf, hdr.subj, &subj_samples[pack]) ||
        Sample(Gword_Slot_Region(pack), lg_gword_buf, hdr.gwrd, &gword_samples[pack])) {
      return kErrFailure;
    }
  }
  return 0;
}

int Load_User_Rows() {
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    Bm_Clear(user0_bms[pack]);
    if (Count_Of(user_knt[0], pack) == 0) continue;
    if (const int rc = Load_Region(Bitmap_Region(kUserFile, pack, 0), user0_bms[pack])) return rc;
    Bm_And(user0_bms[pack], pack_hdr[pack]->story_bm);
    Summarise(user_knt[0], pack, user0_bms[pack]);
  }
  return 0;
}

int Load_Glob_Mem() {
  os::File* stream = file_slot[Gdict_Header_Region(gdict_parity).file].stream;
  if (const int rc = Read_Gdict(stream, &gdict_hdr, &gdict)) return rc;
  if (!Is_Global_Dictionary_Sound()) return Fail_With(kErrStructure);
  if (gdict_parity == cur_pack % 2) return 0;
  // The next rollover starts by overwriting the file just read, so the torn one has to be whole again before that.
  const int rc = Write_Gdict_File(cur_pack % 2, kMain);
  return rc == 0 ? 0 : Fail_With(rc);
}
