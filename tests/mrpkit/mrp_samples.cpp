/*
 * Builds the sample feed page shared by the codec tests and registers SampleEverything with its
 * base class.
 */
#include "tests/mrpkit/mrp_samples.h"

NS_DEFINE_CLASS(SampleEverything, TbeObjectV2)

std::shared_ptr<ZARNSecretListRsp> makeSamplePage(int n) {
  auto page = std::make_shared<ZARNSecretListRsp>();
  page->setTbe_lNextBeginId(8123456789LL);
  page->setTbe_iLockCount(3);
  std::vector<std::shared_ptr<ZARNSecretInfo>> secrets;
  // Element i gets ids counting down from 8123456789, varied colors, types and counts, a link on
  // every third element, and multi-byte content ending in i, so no two elements encode alike.
  for (int i = 0; i < n; ++i) {
    auto s = std::make_shared<ZARNSecretInfo>();
    s->setTbe_lSId(8123456789LL - i);
    s->setTbe_lUId(100000 + i * 37);
    s->setTbe_iColorId(i % 15 + 1);
    s->setTbe_sBitUrl(i % 3 == 0 ? "http://img.example.invalid/upload/2014/05/" + std::to_string(i) + ".jpg" : "");
    s->setTbe_sContent("今天在公司楼下遇到了初恋，她还是和以前一样笑起来有两个酒窝。" + std::to_string(i));
    s->setTbe_iType(i % 4);
    s->setTbe_sLocal("北京");
    s->setTbe_iFavorNum(i * 13);
    s->setTbe_iCmtNum(i * 7);
    s->setTbe_isFavor(static_cast<int8_t>(i % 2));
    secrets.push_back(std::move(s));
  }
  page->setTbe_vSecrets(std::move(secrets));
  return page;
}
