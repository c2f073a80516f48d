#pragma once

namespace holmvik {

// Ends every HTTP transfer of the process that is running or starts later:
// they fail at once as aborted. Called when the app quits, so that no
// transfer waiting on a slow server keeps the process alive. Any thread.
void abortAllTransfers();
bool transfersAborted();

}  // namespace holmvik
