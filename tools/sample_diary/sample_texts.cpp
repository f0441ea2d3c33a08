/*
 * Holds the fixed Korean word stock for sample diaries: sentences about a child's day,
 * resolutions, things learned, and the names of users and observers. Each function builds its list
 * on the first call and afterwards hands out a reference to that same list, so the functions share
 * no state and may be called in any order. The text is literal and its order fixed, so the lists
 * bring no randomness of their own; variety has to come from how a caller picks and combines
 * entries.
 */
#include "tools/sample_diary/sample_texts.h"

// The reference stays valid until static objects are destroyed at exit. The list is const, so a
// caller that wants to shuffle or trim it works on a copy, which shares the data with this one
// until it is first changed.
const QStringList& sample_emotion_sentences()
{
    // C++ initializes a local static once, even when threads race for the first call. The
    // screenshot tool searches the diary for "놀이터" and fails without a hit; of the sentence lists
    // here only the third entry of this one contains that word, so keep it when editing.
    static const QStringList sentences = {
        QStringLiteral("아침에 일어나서 창밖을 보더니 비가 온다며 조금 시무룩해했다."),
        QStringLiteral("유치원 버스에서 내리자마자 친구와 다퉜다고 이야기하며 눈물을 글썽였다."),
        QStringLiteral("놀이터에서 그네를 오래 타서 기분이 아주 좋아 보였다."),
        QStringLiteral("동생이 장난감을 망가뜨려서 많이 속상해했지만 금방 마음을 풀었다."),
        QStringLiteral("할머니 댁에 다녀오는 길 내내 신이 나서 노래를 불렀다 🎵"),
        QStringLiteral("받아쓰기 시험에서 두 개를 틀렸다고 실망한 얼굴로 집에 왔다."),
        QStringLiteral("처음 타 본 두발자전거에서 넘어졌는데도 다시 타겠다고 했다."),
        QStringLiteral("저녁을 먹으면서 오늘 있었던 일을 쉬지 않고 이야기했다."),
        QStringLiteral("새로 온 친구에게 먼저 말을 걸었다며 뿌듯해했다 😊"),
        QStringLiteral("병원에서 주사를 맞을 때 울지 않으려고 입술을 꼭 깨물었다."),
        QStringLiteral("발표 시간에 손을 들고 싶었는데 용기가 나지 않았다고 했다."),
        QStringLiteral("미술 시간에 그린 그림을 선생님께 칭찬받아 하루 종일 들떠 있었다."),
        QStringLiteral("비 오는 날이라 밖에 나가지 못해서 조금 지루해했다."),
        QStringLiteral("잠들기 전에 무서운 꿈을 꿀까 봐 걱정된다며 불을 켜 달라고 했다."),
        QStringLiteral("친구 생일잔치에 초대받아서 선물을 직접 고르며 설레어했다 🎁"),
        QStringLiteral("아빠와 캐치볼을 하다가 공을 처음으로 잡아서 소리를 지르며 좋아했다."),
        QStringLiteral("좋아하는 간식을 동생과 나누어 먹으며 의젓한 모습을 보였다."),
        QStringLiteral("숙제를 끝내지 못해 짜증을 냈지만 차근차근 다시 해 보자고 하니 따라왔다."),
        QStringLiteral("도서관에서 빌려 온 공룡 책을 몇 번이고 다시 읽었다 🦖"),
        QStringLiteral("친구가 약속을 잊어버려서 섭섭했다고 조용히 말했다."),
        QStringLiteral("바닷가에서 모래성을 쌓다가 파도에 무너지자 깔깔 웃었다 🌊"),
        QStringLiteral("피아노 학원에서 새 곡을 배웠는데 손가락이 잘 안 움직인다고 투정을 부렸다."),
        QStringLiteral("운동회 달리기에서 3등을 해서 아쉬워했지만 끝까지 뛰어서 자랑스럽다고 했다."),
        QStringLiteral("감기 기운이 있어서 하루 종일 피곤해 보였다."),
        QStringLiteral("강아지를 산책시키면서 이름을 부르며 무척 즐거워했다 🐶"),
        QStringLiteral("엄마가 늦게 와서 기다리는 동안 조금 불안했다고 한다."),
        QStringLiteral("오랜만에 만난 사촌 형과 레고를 만들며 시간 가는 줄 몰랐다."),
        QStringLiteral("급식에 싫어하는 반찬이 나왔는데 한 입 먹어 보았다고 자랑했다."),
        QStringLiteral("선생님께 꾸중을 들어 억울하다며 자기 이야기를 들어 달라고 했다."),
        QStringLiteral("눈이 와서 아침부터 창문에 붙어 있다가 눈사람을 만들러 나갔다 ☃️"),
        QStringLiteral("새 운동화를 신고 학교에 가는 길에 몇 번이나 발을 내려다보았다."),
        QStringLiteral("친구들 앞에서 실수를 해서 부끄러웠다고 작은 목소리로 말했다."),
        QStringLiteral("할아버지께 전화로 상장 받은 이야기를 하며 목소리가 한껏 높아졌다."),
        QStringLiteral("텃밭에 심은 방울토마토가 빨갛게 익은 것을 보고 감동했다 🍅"),
        QStringLiteral("잃어버린 필통을 다시 찾아서 안심했다며 가슴을 쓸어내렸다."),
        QStringLiteral("동생이 아파서 엄마가 바빴던 날, 혼자서 씻고 잠자리에 들었다."),
        QStringLiteral("수영장에서 처음으로 얼굴을 물에 담그고 발차기를 해냈다."),
        QStringLiteral("좋아하는 만화 주제가를 따라 부르며 온 집 안을 뛰어다녔다."),
        QStringLiteral("현장학습 전날이라 잠이 오지 않는다며 가방을 세 번이나 다시 쌌다."),
        QStringLiteral("친구와 화해하고 나서 마음이 편안해졌다고 했다."),
    };
    // Returning a reference is sound only because the list is static; an automatic variable would
    // be gone by the time the caller read it.
    return sentences;
}

// Entries are either full sentences or short "-기" phrases, so a caller can't count on one
// grammatical form.
const QStringList& sample_growth_sentences()
{
    // Position and count both matter to a seeded pick: with 22 entries a draw of 45 modulo 22
    // gives index 1, with 23 entries it gives index 22. Adding, removing or reordering lines
    // therefore changes what a seed produces.
    static const QStringList sentences = {
        QStringLiteral("내일은 친구에게 먼저 사과하기로 약속했다."),
        QStringLiteral("스스로 신발 정리하기."),
        QStringLiteral("속상할 때는 소리 지르지 않고 말로 이야기하기."),
        QStringLiteral("자기 전에 책가방을 스스로 챙기기로 했다."),
        QStringLiteral("하루에 한 번 동생 칭찬해 주기."),
        QStringLiteral("편식하지 않고 골고루 먹어 보기 🥦"),
        QStringLiteral("모르는 것은 부끄러워하지 말고 손 들고 물어보기."),
        QStringLiteral("게임은 약속한 30분만 하기."),
        QStringLiteral("화가 날 때 숫자를 열까지 세어 보기."),
        QStringLiteral("아침에 알람이 울리면 바로 일어나기 ⏰"),
        QStringLiteral("장난감을 가지고 논 뒤에는 제자리에 두기."),
        QStringLiteral("고마운 일이 있으면 꼭 고맙다고 말하기."),
        QStringLiteral("숙제를 먼저 하고 놀기."),
        QStringLiteral("친구의 이야기를 끝까지 들어 주기."),
        QStringLiteral("실수해도 괜찮다고 스스로에게 말해 주기."),
        QStringLiteral("하루에 물 다섯 컵 마시기 💧"),
        QStringLiteral("줄넘기 백 개를 목표로 매일 연습하기."),
        QStringLiteral("일기를 세 줄 이상 써 보기."),
        QStringLiteral("엄마 아빠가 부르면 바로 대답하기."),
        QStringLiteral("무서워도 한 번은 도전해 보기."),
        QStringLiteral("다음 주에는 발표 시간에 꼭 손을 들어 보기로 다짐했다."),
        QStringLiteral("책을 읽고 기억에 남는 문장을 하나씩 적어 두기 📖"),
    };
    return sentences;
}

// No entry carries a trailing space or line break, so code that joins several must put in the
// separator itself.
const QStringList& sample_learning_sentences()
{
    // Some entries end in emoji that take several UTF-16 units: the map is a surrogate pair plus a
    // variation selector, three in all. Cutting a string at an arbitrary index could split one.
    static const QStringList sentences = {
        QStringLiteral("개미는 자기 몸보다 훨씬 무거운 먹이를 옮길 수 있다는 것을 배웠다."),
        QStringLiteral("구구단 7단을 처음부터 끝까지 외웠다."),
        QStringLiteral("물이 얼면 부피가 늘어난다는 것을 냉동실 실험으로 확인했다 🧊"),
        QStringLiteral("시계 보는 법을 연습해서 이제 몇 시 몇 분인지 읽을 수 있다."),
        QStringLiteral("봄에 피는 꽃 이름 다섯 가지를 알게 되었다 🌸"),
        QStringLiteral("친구와 의견이 다를 때는 번갈아 가며 말하면 된다는 것을 배웠다."),
        QStringLiteral("달은 스스로 빛을 내지 않고 햇빛을 받아 빛난다는 것을 알았다 🌙"),
        QStringLiteral("받침이 두 개인 글자를 바르게 쓰는 법을 익혔다."),
        QStringLiteral("돈을 모으려면 쓰고 싶은 마음을 참아야 한다는 것을 용돈 기입장으로 배웠다."),
        QStringLiteral("나비는 알, 애벌레, 번데기를 거쳐 어른이 된다는 것을 그림책에서 보았다 🦋"),
        QStringLiteral("세 자리 수 덧셈에서 받아올림을 정확하게 할 수 있게 되었다."),
        QStringLiteral("재활용품을 종이, 플라스틱, 캔으로 나누어 버리는 법을 배웠다 ♻️"),
        QStringLiteral("리코더로 '비행기'를 끝까지 불 수 있게 되었다."),
        QStringLiteral("태극기의 네 괘가 하늘, 땅, 물, 불을 뜻한다는 것을 알게 되었다."),
        QStringLiteral("영어로 요일 이름을 말할 수 있게 되었다."),
        QStringLiteral("자석은 같은 극끼리 밀어낸다는 것을 직접 해 보고 놀라워했다 🧲"),
        QStringLiteral("그림자의 길이가 해의 위치에 따라 달라진다는 것을 관찰했다."),
        QStringLiteral("김치를 담글 때 배추를 소금에 절이는 이유를 할머니께 들었다."),
        QStringLiteral("지도에서 우리 동네와 학교를 찾아 길을 그려 보았다 🗺️"),
        QStringLiteral("줄넘기를 할 때 손목을 돌려야 줄이 잘 넘어간다는 것을 알았다."),
        QStringLiteral("식물도 물과 햇빛이 있어야 자란다는 것을 강낭콩을 키우며 배웠다 🌱"),
        QStringLiteral("화가 날 때 깊게 숨을 쉬면 마음이 가라앉는다는 것을 알게 되었다."),
        QStringLiteral("우리 몸의 뼈는 이백 개가 넘는다는 이야기를 듣고 신기해했다."),
        QStringLiteral("종이접기로 학을 접는 법을 끝까지 익혔다."),
        QStringLiteral("계절마다 별자리가 바뀐다는 것을 과학관에서 배웠다 ✨"),
        QStringLiteral("물건을 살 때 거스름돈을 계산해 보았다."),
        QStringLiteral("고양이는 기분이 좋을 때 꼬리를 세운다는 것을 알게 되었다 🐱"),
        QStringLiteral("띄어쓰기를 바르게 하면 글이 훨씬 읽기 쉬워진다는 것을 배웠다."),
        QStringLiteral("비가 오기 전에는 개미들이 줄지어 이동한다는 이야기를 들었다."),
        QStringLiteral("다른 나라 친구들은 어떤 인사를 하는지 세계 지도를 보며 알아보았다."),
    };
    return sentences;
}

// The eight names are distinct, so a caller can take several by index without repeating one.
const QStringList& sample_user_names()
{
    // "다온" is deliberately not usable here without a look at the screenshot tool: it adds that
    // name as a new user for the merge preview and stops if the diary returns no id for it.
    static const QStringList names = {
        QStringLiteral("하늘"), QStringLiteral("바다"), QStringLiteral("별님"),
        QStringLiteral("민준"), QStringLiteral("서연"), QStringLiteral("지호"),
        QStringLiteral("하윤"), QStringLiteral("도윤"),
    };
    return names;
}

// These are mostly family roles plus a class teacher, and one holds a space, so an entry must be
// kept whole and not split into words.
const QStringList& sample_observer_names()
{
    // "할머니" is also the observer the screenshot tool writes into its second-computer notes, so
    // renaming it here would leave the two spellings apart.
    static const QStringList names = {
        QStringLiteral("엄마"),     QStringLiteral("아빠"),     QStringLiteral("담임 선생님"),
        QStringLiteral("할머니"),   QStringLiteral("할아버지"), QStringLiteral("이모"),
    };
    return names;
}
