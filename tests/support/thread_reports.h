// What a ThreadSanitizer report does in a test process.
#pragma once

namespace orvtest {

// From now on a ThreadSanitizer report ends this process at once with
// status 66, after the report is written. A death test's child calls it:
// the child ends in its own way (its exit status, often without the exit
// handlers that would fail it for a report), so a race in it would
// otherwise pass. Nothing in other builds.
void ThreadReportsEndThisProcess();

}  // namespace orvtest
