/*
 * Seeds an operator server with a demo world and draws its photos. `drawDemoPhoto` paints a
 * 320-pixel-square scene from a seed, and `drawPhoto` turns it into JPEG bytes. `seedDemoWorld`
 * registers the account, adds a fixed list of secrets with likes and comments, and stores a drawn
 * photo only for secrets whose colorID is 0. It then adds the account's own secret with one reply
 * and three notifications, and sets the guides, lock count and newest version. The returned
 * `DemoWorld` carries the login values and the unread count.
 */
#include "host/demo_world.h"

#include <cmath>
#include <vector>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/image.h"

namespace quillmere {

// A sky over hills at dusk (or by day): a gradient, a sun and two ridges.
gfx::ImagePtr drawDemoPhoto(int seed) {
  constexpr double kSide = 320;
  gfx::BitmapContext context({kSide, kSide}, 1, true);
  // hue grows by 0.08 per seed, so seed 1 gives a top colour of (0.28, 0.35, 0.61) and seed 2
  // gives (0.36, 0.35, 0.57).
  const double hue = 0.08 * seed;
  const auto top = gfx::Color::rgba(0.20 + hue, 0.35, 0.65 - hue / 2);
  const auto bottom = gfx::Color::rgba(0.95, 0.65 + hue / 3, 0.45);
  context.drawLinearGradient(gfx::Gradient::between(top, bottom), {0, 0}, {0, kSide}, 0);
  context.setFillColor(gfx::Color::rgba(1, 0.92, 0.7, 0.9));
  // The sun moves 30 points left per seed: its rect starts at x 170 for seed 1 and at 110 for seed
  // 3.
  context.fillEllipseInRect({{200 - 30.0 * seed, 90}, {70, 70}});
  for (int ridge = 0; ridge < 2; ++ridge) {
    gfx::Path hills;
    // The second ridge sits 40 points lower and is filled after the first, so it covers the first
    // one's lower part.
    const double base = 220 + 40 * ridge;
    hills.moveTo({0, kSide});
    // Points fall every 16 pixels from 0 to 320 inclusive, 21 in all; the sine keeps each point
    // within 30 of base.
    for (int x = 0; x <= 320; x += 16)
      hills.lineTo({double(x), base - 30 * std::sin((x + 60 * seed + 90 * ridge) / 55.0)});
    hills.lineTo({kSide, kSide});
    hills.closeSubpath();
    context.setFillColor(gfx::Color::rgba(0.15 + 0.1 * ridge, 0.25 + 0.1 * ridge, 0.22, 1));
    context.fillPath(hills);
  }
  return context.image();
}

namespace {

std::string drawPhoto(int seed) {
  auto image = drawDemoPhoto(seed);
  // A failed drawing or JPEG encoding gives an empty string, which is still added to picture
  // storage.
  auto jpeg = image ? gfx::JPEGRepresentation(*image, 0.85) : std::nullopt;
  return jpeg ? std::string(jpeg->begin(), jpeg->end()) : std::string();
}

struct SeedSecret {
  int relation;  // 3: the row of the operator's guide questions
  const char* city;
  int colorID;  // 0: over a photo
  const char* content;
  int likes;
  std::vector<const char*> comments;
};

}  // namespace

DemoWorld seedDemoWorld(qmop::OperatorServer& server, const std::string& pictureBase) {
  DemoWorld world;
  world.phone = "13800138000";
  world.password = "quillmere";
  world.smsCode = "246810";
  world.userID = server.formAPI().addAccount(world.phone, world.password);
  server.formAPI().setSMSCode(world.smsCode);

  const std::vector<SeedSecret> seeds = {
      {0, "北京", 3, "其实我一直暗恋隔壁部门的那个女生，每天都找借口去打印文件。", 12, {"打印机都被你用坏了吧", "勇敢一点！"}},
      {1, "上海", 0, "周末一个人去爬山，山顶的风景比想象中还要好。", 8, {"哪座山？求推荐"}},
      {2, "杭州", 7, "楼下新开的面馆，老板娘做的葱油拌面是全城最好吃的。", 5, {}},
      {0, "北京", 11, "年终奖还没发，我已经把它花了三遍了。", 21, {"同款", "哈哈哈哈", "扎心了"}},
      {1, "广州", 5, "我妈到现在都不知道我辞职了，每天照常出门去图书馆。", 17, {"加油，会好起来的"}},
      {2, "杭州", 0, "西湖边的晚霞，今天特别美。", 9, {"好看！"}},
      {0, "成都", 14, "跟男朋友吵架之后，他给我点了一份火锅外卖，我原谅他了。", 13, {"这个男朋友可以"}},
      {1, "深圳", 2, "公司楼下的猫认识我了，每天早上都在门口等我喂它。", 6, {}},
      // Where the operator's guide questions stand in the all-secrets feed.
      {3, "", 1, "", 0, {}},
      {0, "北京", 9, "我偷偷把室友的泡面换成了蔬菜沙拉，他到现在还没发现。", 4, {"太狠了"}},
      {2, "杭州", 0, "第一次自己搬家，一个人把所有的东西都搬完了。", 7, {}},
      {1, "南京", 12, "考研第三年，这次一定要上岸。", 25, {"一定可以！", "上岸上岸"}},
      {0, "北京", 6, "今天在地铁上看完了一整本书，下车的时候有点舍不得。", 3, {}},
  };

  // photo is pre-incremented, so the three colorID-0 secrets get photos drawn with seeds 1, 2 and
  // 3.
  int photo = 0;
  int64_t commenter = 900;
  std::vector<int64_t> ids;
  for (size_t i = 0; i < seeds.size(); ++i) {
    const SeedSecret& seed = seeds[i];
    qmop::OperatorServer::Secret secret;
    // Authors take ids 100 upward by list index; likers take 2000 upward; commenters take 901
    // upward across all secrets in order.
    secret.authorID = 100 + static_cast<int64_t>(i);
    secret.relation = seed.relation;
    secret.city = seed.city;
    secret.content = seed.content;
    secret.colorID = seed.colorID;
    if (seed.colorID == 0) secret.pictureURL = pictureBase + "/" + server.pictureStorage().add(drawPhoto(++photo), "secret");
    // A likes count of 12 fills likedBy with 2000 through 2011.
    for (int like = 0; like < seed.likes; ++like) secret.likedBy.insert(2000 + like);
    const int64_t id = server.addSecret(secret);
    // ids keeps the server's id of each seed in list order; the third notification points at the
    // first one.
    ids.push_back(id);
    for (const char* text : seed.comments) {
      qmop::OperatorServer::Comment comment;
      comment.secretID = id;
      comment.authorID = ++commenter;
      comment.content = text;
      server.addComment(comment);
    }
  }
  // The account's own secret, which its notifications are about.
  qmop::OperatorServer::Secret own;
  own.authorID = world.userID;
  own.colorID = 4;
  own.city = "北京";
  own.content = "加班到深夜，楼下的便利店是唯一亮着的灯。";
  own.likedBy = {2101, 2102};
  const int64_t ownID = server.addSecret(own);
  qmop::OperatorServer::Comment reply;
  reply.secretID = ownID;
  reply.authorID = 950;
  reply.content = "抱抱，早点休息";
  const int64_t replyID = server.addComment(reply);

  // Newest last: the list shows the "@Ta" alert first, then the new comment, then the like.
  server.addNotification({0, world.userID, ownID, 0, 2, false});
  server.addNotification({0, world.userID, ownID, replyID, 3, false});
  server.addNotification({0, world.userID, ids.front(), 0, 1, false});
  // This matches the three notifications just added, none of them marked read.
  world.unread = 3;

  std::vector<qmop::OperatorServer::Secret> guides;
  for (const char* text : {"欢迎来到 Quillmere：这里的每一条秘密都来自你的朋友。", "向左滑动，看看朋友们的秘密。"}) {
    qmop::OperatorServer::Secret guide;
    guide.content = text;
    // Both guide secrets use colorID 1 and set no author or city.
    guide.colorID = 1;
    guides.push_back(guide);
  }
  server.setGuides(guides);
  // Friends' secrets the reader cannot see yet: the feed says how many.
  server.setLockCount(4);
  // A newer version than the client's 110, which the side menu's dot and the settings tell of.
  server.formAPI().setNewestVersion({"1.1.1", 111, "ios", "https://download.quillmere.invalid/ios", "2014-08-01"});
  return world;
}

}  // namespace quillmere
