// The CGI request families and the microblog requests (Sayo_), and the parameter dictionaries
// that the facade's named API methods take. See rz_api_request.h for the class-name rule.
#pragma once

#include <string>

#include "src/sdk/pemo/request/rz_api_request.h"

// Requests under "<scheme>://<open-platform API host>/t".
class Sayo_baseRequest : public RZAPIRequest {
  NS_DECLARE_CLASS(Sayo_baseRequest)
 public:
  // Returns RezidarHosts::openAPIURL("t") as it is, so a nullopt from the host table leaves every
  // Sayo_ request without a base URL.
  std::optional<std::string> APIBaseURL() const override;
};

class Sayo_add_t_POST : public Sayo_baseRequest {
  NS_DECLARE_CLASS(Sayo_add_t_POST)
 public:
  // These five properties match the param_ names that rz_cgi_requests.cpp lists for this class:
  // param_content, param_clientip, param_longitude, param_latitude and param_compatibleflag.
  RZ_CGI_PARAM(content)
  RZ_CGI_PARAM(clientip)
  RZ_CGI_PARAM(longitude)
  RZ_CGI_PARAM(latitude)
  RZ_CGI_PARAM(compatibleflag)
};

// "pic" holds a picture (gfx::ImageObject).
class Sayo_add_pic_t_POST : public Sayo_add_t_POST {
  NS_DECLARE_CLASS(Sayo_add_pic_t_POST)
 public:
  // Adds only pic; the five text parameters come from Sayo_add_t_POST, and rz_cgi_requests.cpp
  // likewise lists only param_pic for this class.
  RZ_CGI_PARAM(pic)
};

// A parameter dictionary: ordinary properties whose setters also set (or, for nil, remove) their
// key in the dictionary.
class RZParamDictionary : public RZAPIRequest {
  // Holds no properties of its own; each subclass adds them with RZ_DIC_PROPERTY and gets a
  // dictionary() factory from RZ_DECLARE_DIC.
  NS_DECLARE_CLASS(RZParamDictionary)
};

// Expands to a public getter and setter over a private ns::Value member named param<Name>_. The
// setter stores the value in the member and then passes it to setParam under key, so getter and
// request parameters agree only while changes go through setParam<Name>. It leaves access private,
// so any member declared after it must reopen public, as RZSendStoryDic does.
#define RZ_DIC_PROPERTY(Name, key)                                                 \
 public:                                                                           \
  const ::ns::Value& param##Name() const { return param##Name##_; }                \
  void setParam##Name(const ::ns::Value& value) {                                  \
    param##Name##_ = value;                                                        \
    setParam(key, value);                                                          \
  }                                                                                \
                                                                                   \
 private:                                                                          \
  ::ns::Value param##Name##_;

// Declares the class and a static dictionary() that returns a default-constructed instance in a
// shared_ptr, so any constructor body, such as RZSendStoryDic's, also runs for instances made this
// way.
#define RZ_DECLARE_DIC(Name)                                                       \
  NS_DECLARE_CLASS(Name)                                                           \
 public:                                                                           \
  static std::shared_ptr<Name> dictionary() { return std::make_shared<Name>(); }

// Each property starts as a default ns::Value and sets no key until its setter runs, so an unset
// property is absent from the parameters.
class RZAddTopicDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZAddTopicDic)
  RZ_DIC_PROPERTY(Richtype, "richtype")
  RZ_DIC_PROPERTY(Richval, "richval")
  RZ_DIC_PROPERTY(Con, "con")
  RZ_DIC_PROPERTY(Lbs_nm, "lbs_nm")
  RZ_DIC_PROPERTY(Lbs_x, "lbs_x")
  RZ_DIC_PROPERTY(Lbs_y, "lbs_y")
  RZ_DIC_PROPERTY(ThirdSource, "third_source")
};

class RZAddOneBlogDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZAddOneBlogDic)
  RZ_DIC_PROPERTY(Title, "title")
  RZ_DIC_PROPERTY(Content, "content")
};

class RZAddAlbumDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZAddAlbumDic)
  RZ_DIC_PROPERTY(Albumname, "albumname")
  RZ_DIC_PROPERTY(Albumdesc, "albumdesc")
  RZ_DIC_PROPERTY(Priv, "priv")
  RZ_DIC_PROPERTY(Question, "question")
  RZ_DIC_PROPERTY(Answer, "answer")
};

class RZUploadPicDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZUploadPicDic)
  RZ_DIC_PROPERTY(Photodesc, "photodesc")
  RZ_DIC_PROPERTY(Title, "title")
  RZ_DIC_PROPERTY(Albumid, "albumid")
  RZ_DIC_PROPERTY(Mobile, "mobile")
  RZ_DIC_PROPERTY(X, "x")
  RZ_DIC_PROPERTY(Y, "y")
  RZ_DIC_PROPERTY(Picture, "picture")
  RZ_DIC_PROPERTY(Needfeed, "needfeed")
  RZ_DIC_PROPERTY(Successnum, "successnum")
  RZ_DIC_PROPERTY(Picnum, "picnum")
};

class RZAddShareDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZAddShareDic)
  RZ_DIC_PROPERTY(Title, "title")
  RZ_DIC_PROPERTY(Url, "url")
  RZ_DIC_PROPERTY(Comment, "comment")
  RZ_DIC_PROPERTY(Summary, "summary")
  RZ_DIC_PROPERTY(Images, "images")
  RZ_DIC_PROPERTY(Type, "type")
  RZ_DIC_PROPERTY(Playurl, "playurl")
  RZ_DIC_PROPERTY(Site, "site")
  RZ_DIC_PROPERTY(Fromurl, "fromurl")
  RZ_DIC_PROPERTY(Nswb, "nswb")
};

class RZCheckPageFansDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZCheckPageFansDic)
  RZ_DIC_PROPERTY(Page_id, "page_id")
};

// "pic" holds the picture; "filename" names its file in the multipart body.
class RZSetUserHeadpic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZSetUserHeadpic)
  RZ_DIC_PROPERTY(Image, "pic")
  RZ_DIC_PROPERTY(FileName, "filename")
};

class RZMatchNickTipsDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZMatchNickTipsDic)
  RZ_DIC_PROPERTY(Match, "match")
  RZ_DIC_PROPERTY(Reqnum, "reqnum")
};

class RZGetIntimateFriendsDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZGetIntimateFriendsDic)
  RZ_DIC_PROPERTY(Reqnum, "reqnum")
};

class RZListPhotoDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZListPhotoDic)
  RZ_DIC_PROPERTY(Albumid, "albumid")
};

// Starts with "act" = "进入应用".
class RZSendStoryDic : public RZParamDictionary {
  RZ_DECLARE_DIC(RZSendStoryDic)
  RZ_DIC_PROPERTY(Title, "title")
  RZ_DIC_PROPERTY(Summary, "summary")
  RZ_DIC_PROPERTY(Description, "description")
  RZ_DIC_PROPERTY(Pics, "pics")
  RZ_DIC_PROPERTY(Act, "act")
  RZ_DIC_PROPERTY(ShareUrl, "shareurl")

 public:
  // Goes through setParamAct rather than setting the member alone, so "act" is in the parameters
  // from construction; a caller can replace it with setParamAct.
  RZSendStoryDic() { setParamAct("进入应用"); }
};
