// Answers to the kit's login results and to the pages the script opens.
rezidar.localresult.parseQuery = function (text) {
  var result = {};
  var start = text.indexOf('?');
  if (start < 0) start = text.indexOf('#');
  if (start < 0) return result;
  var pairs = text.substring(start + 1).split(/[&#]/);
  for (var i = 0; i < pairs.length; i++) {
    var eq = pairs[i].indexOf('=');
    if (eq <= 0) continue;
    try {
      result[pairs[i].substring(0, eq)] = decodeURIComponent(pairs[i].substring(eq + 1).replace(/\+/g, ' '));
    } catch (e) {
      return {};
    }
  }
  return result;
};

// The URL arrives form-encoded; it is a login result of this app when its scheme is the app's own
// and it carries a token or an error.
rezidar.localresult.handleAuthorizeResult = function (encoded) {
  var url;
  try {
    url = decodeURIComponent(String(encoded).replace(/\+/g, ' '));
  } catch (e) {
    return 'NO';
  }
  if (!rezidar.config.appId || url.indexOf('rezidar' + rezidar.config.appId + '://') !== 0) return 'NO';
  var query = rezidar.localresult.parseQuery(url);
  if (query.access_token) {
    rezidar.oauth.accessToken = query.access_token;
    rezidar.oauth.openId = query.openid || null;
    var seconds = parseInt(query.expires_in, 10);
    rezidar.oauth.expirationDate = isNaN(seconds) ? 0 : new Date().getTime() + seconds * 1000;
    return 'YES';
  }
  return query.error ? 'YES' : 'NO';
};

// A script-opened window may load pages of the web only.
appUtils.nativeWebViewCallback = function (url) {
  return /^https?:\/\//.test(String(url)) ? 'true' : 'false';
};

// A story: the kit holds its parameters and friends; the script adds the session it keeps.
rezidar.localresult.sendStory = function (callback, key) {
  var answer = oauth.sendStoryImple(JSON.stringify({accesstoken: rezidar.oauth.accessToken, openid: rezidar.oauth.openId}));
  return answer === 'YES' ? 'true' : 'false';
};
