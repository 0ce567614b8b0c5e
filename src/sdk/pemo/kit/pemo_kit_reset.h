// Forgets what the Pemo kit keeps for the whole process (the script bridge and its hidden web
// view, the routing of the facade, the share store's registration, the task slot, the H5 page's
// kit, the REdov exchange's records), so that one process can start the application again as if
// it were new: the application host between scripts, tests between cases. Main thread.
#pragma once

void resetPemoKitForTesting();
