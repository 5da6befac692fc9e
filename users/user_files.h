// The assignment that the database was last brought into step with: userdat.db holds FeedIdMap and UserBMF, userprf.db
// holds ProfileMap. Both lie in the current directory. A file is saved as a second copy that then replaces it, and is
// read from that copy when it is missing. Failures are logged.
#pragma once

// 0, kErrOpen or kErrWrite. After a failure the file is as it was.
int Fwrite_UserFeed();
int Fwrite_UserPrf();

// 0, kErrOpen or kErrRead. After a short read the tables are partly overwritten.
int Fread_UserFeed();
int Fread_UserPrf();
