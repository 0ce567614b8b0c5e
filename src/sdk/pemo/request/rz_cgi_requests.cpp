/*
 * Registers the Sayo_ microblog requests and the parameter dictionaries declared in the header,
 * each with the base class it names and, for the two Sayo_ posts, the param_ names they carry. It
 * also gives the Sayo_ family its base URL.
 */
#include "src/sdk/pemo/request/rz_cgi_requests.h"

#include "src/sdk/pemo/request/rezidar_hosts.h"

// The Sayo_ base and RZParamDictionary both sit directly on RZAPIRequest. Only the Sayo_ base
// overrides APIBaseURL, taking the open-API URL under path "t" from RezidarHosts.
RZ_DEFINE_CGI_CLASS(Sayo_baseRequest, RZAPIRequest)
RZ_DEFINE_CGI_CLASS(Sayo_add_t_POST, Sayo_baseRequest, {"param_content"}, {"param_clientip"}, {"param_longitude"},
                    {"param_latitude"}, {"param_compatibleflag"})
RZ_DEFINE_CGI_CLASS(Sayo_add_pic_t_POST, Sayo_add_t_POST, {"param_pic"})
RZ_DEFINE_CGI_CLASS(RZParamDictionary, RZAPIRequest)
RZ_DEFINE_CGI_CLASS(RZAddTopicDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZAddOneBlogDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZAddAlbumDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZUploadPicDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZAddShareDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZCheckPageFansDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZSetUserHeadpic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZMatchNickTipsDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZGetIntimateFriendsDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZListPhotoDic, RZParamDictionary)
RZ_DEFINE_CGI_CLASS(RZSendStoryDic, RZParamDictionary)

std::optional<std::string> Sayo_baseRequest::APIBaseURL() const { return RezidarHosts::openAPIURL("t"); }
