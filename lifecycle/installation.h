// The files that an installation supplies in the current directory. 0, or kErrFailure with db_errno.
#pragma once

// skipnum.hdl, skiptext.hdl and skiptxtc.hdl; and skipnum.sbj. A missing file is an empty list.
int Load_Skip_Headline();
int Load_Skip_Subj();

// core.dic, which is required.
int Load_Core_Dict();
