// Fixture data of the loopback TikTok-shaped MCP server: TikTok Shop videos
// from Malaysia and Singapore (air fryers mostly, a few portable blenders) and
// the buyer comments under them, in the mix of Malay, English and Chinese that
// real sellers see.
//
// The values copy the shapes a real TikTok API hands out, quirks included:
// most video ids are 19-digit texts, one per region is a JSON number, and a
// few counts arrive as decimal texts. Everything is deterministic; only the
// creation times follow the clock, taken once when the module loads, so that
// "last 7 days" and "last 30 days" searches keep selecting the same videos.

export const fixtureEpoch = Math.floor(Date.now() / 1000);

const DAY = 86400;

// Words a search keyword is matched against besides the video text: a keyword
// that names the product in any of the three languages finds its videos, as
// the platform's own search would.
const productWords = {
  airFryer: ['空气炸锅', '氣炸鍋', 'air fryer', 'airfryer', 'penggoreng udara', 'periuk udara'],
  blender: ['便携榨汁机', '榨汁机', 'portable blender', 'blender', 'pengisar mudah alih', 'pengisar'],
};

// One row per video: id, product, age in days, author handle and uid, desc,
// play / digg / comment / share counts, and how many comments the comments
// tool pages through (25 to 45; exactly 30 on one video, so that a full first
// page of 30 is followed by an empty one).
const myRows = [
  ['7391028475610293847', 'airFryer', 1.5, 'dapurhana.my', '6912837465012', '空气炸锅 5.5L 开箱 ✅ Ready stock KL，东马也寄 #airfryer #tiktokshopmy', '412000', 18200, 910, 1204, 45],
  ['7390417263548190275', 'airFryer', 3.2, 'jimatbelanja.my', '6987123409871', 'Air fryer bawah RM150 😱 compare Shopee vs TikTok Shop harga #penggorengudara', 288000, 9900, 1402, 830, 41],
  ['7389920184736509128', 'airFryer', 5.8, 'kakchik.masak', '7012398475601', 'Penggoreng udara 6L — masak ayam tanpa minyak, halal friendly 🍗 #resepiringkas', 190000, 7200, 640, 512, 42],
  ['7389301928475610384', 'airFryer', 6.6, 'ahmeng.review', '6854019283746', '空气炸锅真的省电吗？240V 实测一个月电费 #马来西亚', 167000, '5100', 430, 298, 38],
  [7388712034958127, 'airFryer', 8.4, 'rumahkita.shop', '7109283746501', 'COD boleh! Air fryer sampai Sabah dalam 5 hari 📦 Sarawak pun ada', 154000, 8800, 505, 611, 39],
  ['7387650192837465012', 'airFryer', 10.3, 'unbox.kaki', '6923847561029', 'Unboxing air fryer murah vs mahal, mana lagi berbaloi? 🤔', 132000, 4100, 210, 187, 43],
  ['7386209384756102938', 'airFryer', 13.7, 'mummyjoanne.kl', '7034958172634', '空气炸锅食谱：10分钟炸鸡翅 🍗 #马来西亚美食 #airfryerrecipe', 121000, 3600, 188, 402, 38],
  ['7384791028364519203', 'airFryer', 16.1, 'kedaidapur.official', '6998172635401', 'Air fryer 12L besar untuk family, ada rotisserie 🔥 Warranty 1 tahun', 98000, 2900, 260, 95, 32],
  ['7382938475610298374', 'airFryer', 19.9, 'bijakbeli.my', '7065019283746', '买空气炸锅之前必看！3个坑 #避坑 #tiktokshopmy', 87000, 2400, 390, 266, 39],
  ['7391502938471625039', 'blender', 2.4, 'sihat.selalu', '6876501928374', 'Portable blender USB-C — smoothie dalam 30 saat 🥤 #pengisarmudahalih', 76000, 1800, 150, 77, 44],
  ['7388120394857610293', 'blender', 9.1, 'officelife.my', '7120394857612', '便携榨汁机 开箱，办公室也能用 🍓 English + Malay captions', 64000, 1500, 120, 58, 31],
  ['7381029384756019283', 'blender', 24.5, 'reviewjujur.my', '6901928374650', 'Pengisar mudah alih rosak selepas seminggu? Review jujur 😤', 58000, 1300, 340, 41, 27],
];

const sgRows = [
  ['7391230948576102934', 'airFryer', 0.8, 'makan.sg', '7001928374651', 'Air fryer SG stock 🇸🇬 next day delivery, type G plug #tiktokshopsg', 236000, 11800, 720, 940, 43],
  ['7390129384750192836', 'airFryer', 2.9, 'xiaoling.kitchen', '6934857610293', '空气炸锅 新加坡现货，隔天送到 ✨ #新加坡', 201600, '9300', 615, 702, 36],
  [7389450192837465, 'airFryer', 4.7, 'hdbhacks.sg', '7084756102938', 'HDB kitchen small? This 4L air fryer fits 😍', 133000, 6100, 480, 355, 30],
  ['7388601928374650192', 'airFryer', 6.3, 'worthornot.sg', '6965019283745', 'Air fryer vs oven — which one worth it in Singapore?', 116900, 4700, 530, 281, 25],
  ['7387410293847561029', 'airFryer', 9.6, 'auntie.bakes', '7049283746510', '空气炸锅做蛋挞 超简单 🥧 #新加坡美食', 107800, '5200', 290, 460, 31],
  ['7386120938475610293', 'airFryer', 12.2, 'jimat.sg', '6887465019283', 'Penggoreng udara murah di Singapura, boleh COD? 🤔', 92400, 2700, 340, 120, 32],
  ['7385019283746510298', 'airFryer', 15.8, 'honest.review.sg', '7123847561920', 'Air fryer review after 3 months, honest 👀 #airfryer', 84700, 3100, 410, 230, 42],
  ['7383920192837465019', 'airFryer', 21.4, 'dealhunter.sg', '6919283746502', '买空气炸锅送烤盘 限时优惠 🔥 #tiktokshopsg', 68600, 1900, 150, 88, 41],
  ['7391109283746501928', 'blender', 1.9, 'gymbro.sg', '7056102938475', 'Portable blender SG ready stock 🥤 USB-C charging', 60900, 1700, 130, 64, 35],
  ['7388290384756102938', 'blender', 11.5, 'ahma.shop', '6943756102938', '便携榨汁机 新加坡 开箱 🍌', 53200, 1200, 95, 37, 41],
  ['7380938475610293847', 'airFryer', 27.3, 'cleanfreak.sg', '7098475610293', 'Air fryer liner hack! No more washing 🧽', 45000, 1600, 210, 150, 28],
];

function videoFromRow(region, row, index) {
  const [awemeId, product, ageDays, handle, uid, desc, play, digg, comments, shares, served] = row;
  return {
    region,
    product,
    commentTotal: served,
    // The seller pinned a comment on every other video, the top one included.
    hasPinnedComment: index % 2 === 0,
    item: {
      aweme_id: awemeId,
      desc,
      create_time: fixtureEpoch - Math.round(ageDays * DAY),
      share_url: `https://www.tiktok.com/@${handle}/video/${awemeId}`,
      region,
      author: { unique_id: handle, uid, nickname: handle.split('.')[0] },
      statistics: {
        play_count: play,
        digg_count: digg,
        comment_count: comments,
        share_count: shares,
      },
    },
  };
}

export const videos = [
  ...myRows.map((row, index) => videoFromRow('MY', row, index)),
  ...sgRows.map((row, index) => videoFromRow('SG', row, index)),
];

export function findVideo(awemeId) {
  const wanted = String(awemeId ?? '').trim();
  return videos.find((video) => String(video.item.aweme_id) === wanted);
}

export function keywordMatches(video, keyword) {
  const wanted = String(keyword ?? '').trim().toLowerCase();
  if (wanted === '') return true;
  if (video.item.desc.toLowerCase().includes(wanted)) return true;
  return productWords[video.product].some((word) => wanted.includes(word) || word.includes(wanted));
}

const commentTextsMY = [
  'Boleh COD tak?',
  'Postage ke Sabah berapa ya?',
  'Sarawak boleh hantar? Kuching area',
  '东马运费多少？',
  'Halal ke? Nak masak ayam',
  'Warranty berapa lama? 1 tahun ke?',
  '有现货吗？几天到',
  'Shopee lagi murah la seller 😅',
  'Ready stock KL ke indent?',
  'Plug 3 pin UK kan? Tak perlu adapter',
  '电压240V可以直接用吗',
  'Saiz 5.5L cukup untuk family 5 orang?',
  'Dah sampai semalam, puas hati 👍',
  'Seller reply lambat sangat',
  'Ada voucher tak hari ni?',
  'Coating ni selamat ke? 会不会掉漆',
  '用了一个月，省电又好用',
  'Harga sekarang RM berapa? Tadi nampak RM159',
  'Boleh bayar guna SPayLater?',
  '迟了10天还没到，怎么回事',
  'Size dia berapa cm? Dapur saya kecil',
  'Can cook frozen nuggets 10 min only? 🍗',
  '包邮吗？',
  'Kalau rosak boleh claim warranty kat mana?',
  'Beli 2 ada diskaun tak?',
  'Manual ada Bahasa Melayu?',
  'Bunyi bising tak masa guna?',
  'Worth the price ke?',
];

const commentTextsSG = [
  'SG got stock?',
  'Ship from SG or MY ah?',
  'Can pay with PayNow?',
  'Delivery to Jurong West how many days?',
  '新加坡有保修吗？',
  'Got halal cert or not?',
  'Plug type G right? 3 pin',
  'Price in SGD how much?',
  'Worth it or not ah, thinking of buying',
  'Already received, very fast 👍',
  'Seller very responsive, recommended',
  'Size how big? My HDB kitchen small',
  'Can use for baking cake?',
  '比 Shopee 贵一点',
  'Got voucher for first order?',
  'Warranty 1 year local or overseas?',
  'Does it smell plastic the first time?',
  '买两个有折扣吗',
  "Late 5 days still haven't reach",
  'Boleh COD tak?',
  '可以送到 Tampines 吗',
  'Is the basket dishwasher safe?',
  '怎么清洗比较方便？',
  'Bought last week, using every day 😋',
];

const replyTexts = [
  'Boleh COD ya, checkout pilih COD 😊',
  'Ready stock, 1-2 hari pos',
  '有的，东马也寄，运费另算',
  'Warranty 1 year, DM us for claim',
  'Yes SG stock, next day delivery',
];

// FNV-1a, so that every video gets the same comments on every run.
function stableHash(text) {
  let hash = 0x811c9dc5;
  for (const byte of new TextEncoder().encode(text)) {
    hash ^= byte;
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash;
}

// The video's comments, most liked first.
export function commentsOf(video) {
  const hash = stableHash(String(video.item.aweme_id));
  const total = video.commentTotal;
  const texts = video.region === 'MY' ? commentTextsMY : commentTextsSG;
  const topLikes = 150 + (hash % 400);
  const pinned = video.hasPinnedComment;
  const comments = [];
  for (let i = 0; i < total; i += 1) {
    const likes = Math.max(0, Math.round(topLikes * (1 - i / total)) - (i % 3));
    comments.push({
      cid: `7${String(hash).padStart(10, '0')}${String(i).padStart(4, '0')}`,
      text: texts[(hash + i * 5) % texts.length],
      // One count per video arrives as text, as some endpoints send them.
      digg_count: i === 3 ? String(likes) : likes,
      stick_position: pinned && i === 0 ? 1 : 0,
      user_digged: i % 9 === 2 ? 1 : 0,
      create_time: video.item.create_time + 600 * (i + 1),
      reply_comment_total: i % 4 === 0 ? 2 : 0,
    });
  }
  return comments;
}

export function findComment(commentId) {
  const wanted = String(commentId ?? '').trim();
  for (const video of videos) {
    const comment = commentsOf(video).find((c) => c.cid === wanted);
    if (comment) return { video, comment };
  }
  return undefined;
}

export function repliesOf(comment) {
  if (comment.reply_comment_total === 0) return [];
  return Array.from({ length: comment.reply_comment_total }, (_, i) => ({
    cid: `${comment.cid}${i + 1}`,
    text: replyTexts[(stableHash(comment.cid) + i) % replyTexts.length],
    digg_count: 3 - i,
    reply_id: comment.cid,
  }));
}
