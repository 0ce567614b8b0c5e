// Fixed values of the package.
rezidar.config = {
  appId: null,
  // Where the open-platform API is; the application may point it elsewhere.
  apiBase: 'https://openapi.pemo.invalid',
  netStatus: 'unknown',
  shareToPemo: 0,
  shareToREdov: 1,
  // Result codes answered to a share.
  codeOk: 0,
  codeBadMessage: -1,
  codeNotRegistered: -2,
  codeNotInstalled: -3,
  codeOpenFailed: -4,
  // What "resendUrlObjectSyncShare" answers when the kit will share again with the preview.
  previewPending: 7
};
