// The script half of the bridge: the bootstrap that defines the global object `SendCmd`. The kit's
// facade evaluates it into the hidden web view after the script package. Script functions made by
// SendCmd.createClass call their native by loading "vuvezavarozaviv://object/function?p0=..&"
// in a hidden frame and return what the native side stored with SendCmd.setReturnValue meanwhile
// (null when nothing, or an empty text, was stored).
#pragma once

extern const char* const kRezidarSendCmdScript;
