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

// Open-API calls: the package sends each through the native HTTP calls and, when the answer is
// in, tells the native side which report to make under the call's callback name.
rezidar.api = rezidar.api || {reports: {}, userAsked: false};

rezidar.api.request = function (path, callback, report, post) {
  rezidar.api.reports[callback] = report;
  var call = {
    url: rezidar.config.apiBase + path,
    accesstoken: rezidar.oauth.accessToken,
    openid: rezidar.oauth.openId,
    appid: rezidar.config.appId,
    callback: callback
  };
  // Parameters the native side keeps under the callback name travel in a POST.
  if (post) {
    call.key = callback;
    oauth.httpPost(JSON.stringify(call));
  } else {
    call.params = {};
    oauth.httpGet(JSON.stringify(call));
  }
  return 'true';
};

rezidar.result.shouldUserGetUserInfo = function () {
  return rezidar.api.userAsked ? 'true' : 'false';
};

rezidar.result.httpResponse = function (key, callback) {
  var report = rezidar.api.reports[key] || 'httpJsResponseCallbackType2';
  delete rezidar.api.reports[key];
  oauth[report](JSON.stringify({key: key, callback: callback}));
  return 'true';
};

rezidar.info.getUserInfo = function (callback) {
  rezidar.api.userAsked = callback === 'getUserInfoResponse:';
  var report = rezidar.api.userAsked ? 'httpJsResponseCallbackUserInfo' : 'httpJsResponseNotShowCallbackUserInfo';
  return rezidar.api.request('/user/get_user_info', callback, report, false);
};
rezidar.info.getVipUserInfo = function (callback) {
  return rezidar.api.request('/user/get_vip_info', callback, 'httpJsResponseCallbackType2', false);
};
rezidar.info.getVipUserRichInfo = function (callback) {
  return rezidar.api.request('/user/get_vip_rich_info', callback, 'httpJsResponseCallbackType2', false);
};
rezidar.redov.listAlbum = function (callback) {
  return rezidar.api.request('/photo/list_album', callback, 'httpJsResponseCallbackType2', false);
};
rezidar.redov.listPhotos = function (callback) {
  return rezidar.api.request('/photo/list_photo', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.redov.addShare = function (callback) {
  return rezidar.api.request('/share/add_share', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.redov.uploadPicture = function (callback) {
  return rezidar.api.request('/photo/upload_pic', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.redov.addAlbum = function (callback) {
  return rezidar.api.request('/photo/add_album', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.redov.sendBlog = function (callback) {
  return rezidar.api.request('/blog/add_one_blog', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.redov.sendTalkPost = function (callback) {
  return rezidar.api.request('/talk/add_topic', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.sayo.checkFans = function (callback) {
  return rezidar.api.request('/user/check_page_fans', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.sayo.nickTips = function (callback) {
  return rezidar.api.request('/friends/match_nick_tips', callback, 'httpJsResponseCallbackType2', true);
};
rezidar.sayo.atFriends = function (callback) {
  return rezidar.api.request('/friends/get_intimate_friends', callback, 'httpJsResponseCallbackType2', true);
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
  // A link with only a preview URL: the kit fetches the picture and shares the message again.
  if (d.isUrlObject === 'YES' && Number(nativeApi.resendUrlObjectSyncShare()) === c.previewPending) {
    return String(c.codeOk);
  }
  // Each large-data native replaces the large data whole (on the general pasteboard, everything
  // on it), so only the one for the object's kind runs and nothing is pasted after it.
  var type = d.object_type;
  if (type === 'PemoApiImageObject' || type === 'PemoApiExtendObject') {
    nativeApi.setExtendObjectPasteBoardDatas();
    if (type === 'PemoApiImageObject') nativeApi.setImageObjectPasteBoardDatas();
  } else if (d.isUrlObject === 'YES') {
    nativeApi.setURLObjectPasteBoardDatas();
  } else if (type === 'PemoApiCommonContentObject') {
    nativeApi.setCommonObjectPasteBoardDatas();
  }
  var scheme = nativeApi.getPemoScheme();
  if (!scheme) return String(c.codeNotInstalled);
  // The Pemo application finds the sender's record on the registry pasteboard by its scheme.
  var target = d.shareType === c.shareToREdov ? 'mredovopensdk://rdapp/share'
      : 'mpemo://share/to_fri?src_scheme=' + encodeURIComponent(scheme) +
        '&message_type=' + encodeURIComponent(d.message_type);
  var opened = Number(nativeApi.openURL(target));
  return String(opened === 0 ? c.codeOk : c.codeOpenFailed);
};
