// The kit's session and its answers to the native side.
rezidar.zauth.init = function (appId) {
  rezidar.config.appId = appId;
  // Later shares to Pemo need the app's identities registered with the share interface.
  oauth.registPemoAPIWithPemoAppId(JSON.stringify({appid: appId}));
};

rezidar.zauth.login = function (permissions) {
  rezidar.zauth.permissions = permissions;
};

rezidar.zauth.inAuth = function (permissions) {
  rezidar.zauth.permissions = permissions;
};

rezidar.result.loginComplete = function (token, openId, expiration) {
  rezidar.oauth.accessToken = token;
  rezidar.oauth.openId = openId;
  rezidar.oauth.expirationDate = Number(expiration) || 0;
};

rezidar.result.shouldUserGetUserInfo = function () {
  return 'false';
};

rezidar.result.httpResponse = function (seq, text) {
  return 'false';
};

rezidar_base.getUserInfo = function () {
  return 'false';
};

rezidar.netmonitor.statusChanged = function (status) {
  rezidar.config.netStatus = status;
};

// Shares a message described by the native side. Answers the result code as decimal text.
rezidar.share.shareMessageToPemo = function (d) {
  var c = rezidar.config;
  if (!d || typeof d !== 'object' || (d.shareType !== c.shareToPemo && d.shareType !== c.shareToREdov)) {
    return String(c.codeBadMessage);
  }
  if (nativeApi.isRegistScheme() !== 'YES') return String(c.codeNotRegistered);
  if (nativeApi.checkPemoApiURLMessage() !== 'YES') return String(c.codeBadMessage);
  var type = d.object_type;
  if (type === 'PemoApiImageObject' || type === 'PemoApiExtendObject') {
    nativeApi.setExtendObjectPasteBoardDatas();
    if (type === 'PemoApiImageObject') nativeApi.setImageObjectPasteBoardDatas();
  } else if (d.isUrlObject === 'YES') {
    nativeApi.setURLObjectPasteBoardDatas();
  }
  nativeApi.setCommonObjectPasteBoardDatas();
  if (d.key_ImageDataArray) RezidarDataMgr.addObjectInPastboard(d.key_ImageDataArray);
  var scheme = nativeApi.getPemoScheme();
  if (!scheme) return String(c.codeNotInstalled);
  var target = d.shareType === c.shareToREdov ? 'mredovopensdk://rdapp/share' : scheme;
  var opened = Number(nativeApi.openURL(target));
  return String(opened === 0 ? c.codeOk : c.codeOpenFailed);
};
