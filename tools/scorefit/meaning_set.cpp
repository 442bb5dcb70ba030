/*
 * Holds the topics of the free-answer set and derives from them the paper texts, the list of
 * answers and the list of lines to be spoken. meaning_set and meaning_speech_list walk the same
 * table separately and meet only through the names that recording_name makes, so a kind added to
 * one needs its recording in the other. Voices are passed as indexes into two parallel arrays, one
 * of names and one of speeds. Everything is computed from constant tables, so the same call gives
 * the same result each time.
 */
#include "tools/scorefit/meaning_set.h"

#include <algorithm>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/question_set.h"

namespace scorefit {

// An answer's voice is an index into this array, and the same number ends its recording's name, so
// reordering the entries would give existing names to other voices. The header's extern
// declaration is what lets other sources link to it, since a const at namespace scope is otherwise
// local to its source.
const char* const k_meaning_voice_names[k_meaning_voices] = {"en-us", "en-gb-x-rp+f2", "cmn"};
namespace {
// Words a minute, in the order of k_meaning_voice_names; the two arrays must change together.
const int k_voice_wpm[k_meaning_voices] = {155, 165, 140};
}

// The first ten keep the question set's papers; the answers are this set's own.
const meaning_topic k_meaning_topic_list[k_meaning_topics] = {
    {"pets", "My pet", "pet|dog|cat", "Do you have a pet? Tell me about it.",
     {"I have a small dog called Max. He likes to run in the park.", "My cat is white and very soft. She sleeps on my bed."},
     "I have a small dog called Max and he likes running in the park.",
     "Yes, there is a little puppy at home, and every afternoon we go out so he can race around on the grass.",
     "I have a small dog."},
    {"school", "My school", "school|teacher|class", "What is your school like?",
     {"My school is big and has a nice library. The teachers are kind.",
      "There are many trees around my school. We play football after class."},
     "My school is big and it has a nice library, and the teachers are kind.",
     "It is a large place with lots of books to borrow, and the people who teach us are friendly and helpful.",
     "My school is big."},
    {"weekend", "Last weekend", "weekend|visit|friends", "What did you do last weekend?",
     {"Last weekend I visited my grandparents. We cooked dinner together.",
      "On Saturday I went to the cinema with my friends. It was fun."},
     "Last weekend I visited my grandparents and we cooked dinner together.",
     "On Saturday I went to see grandma and grandpa, and in the evening the three of us made a big meal in their kitchen.",
     "Last weekend I visited my grandparents."},
    {"food", "My favourite food", "food|eat|like", "What is your favourite food and why?",
     {"My favourite food is noodles. My mother makes them very well.", "I love apples because they are sweet and healthy."},
     "My favourite food is noodles because my mother makes them very well.",
     "I enjoy noodle soup more than anything else, mostly because mum cooks it better than any restaurant.",
     "My favourite food is noodles."},
    {"hobby", "My hobby", "hobby|play|enjoy", "What do you like to do in your free time?",
     {"I like drawing pictures of animals. I draw every evening.", "Playing the piano is my hobby. I practise after school."},
     "I like drawing pictures of animals and I draw every evening.",
     "When I have spare time I sketch cats, birds and horses with my pencils, usually after dinner.",
     "I like drawing pictures."},
    {"family", "My family", "family|mother|father", "How many people are there in your family?",
     {"There are four people in my family. My father is a doctor.",
      "I live with my parents and my little sister. We are very happy."},
     "There are four people in my family and my father is a doctor.",
     "We are a family of four: mum, dad, my younger sister and me, and dad works at a hospital.",
     "There are four people in my family."},
    {"weather", "The weather", "weather|rain|sunny", "What is the weather like in your city?",
     {"It is often sunny and warm in my city. Summer is very hot.", "In winter it snows a lot and the days are short."},
     "It is often sunny and warm in my city, and summer is very hot.",
     "Where I live we see the sun most days, and from June to August the heat is hard to bear.",
     "It is often sunny in my city."},
    {"sports", "My favourite sport", "sport|football|swim", "Which sport do you like best?",
     {"I like swimming best. I swim twice a week.", "Football is my favourite sport. I play it with my friends."},
     "I like swimming best and I swim twice a week.",
     "Going to the pool is what I enjoy most, and I go there on Tuesdays and Fridays.",
     "I like swimming."},
    {"holiday", "My holiday", "holiday|travel|sea", "Where did you go for your last holiday?",
     {"Last summer I went to the beach with my family. The sea was blue.",
      "We travelled to the mountains and climbed a high hill."},
     "Last summer I went to the beach with my family and the sea was blue.",
     "During the summer break my parents took me to the seaside, where the water looked so clear and bright.",
     "Last summer I went to the beach."},
    {"friend", "My best friend", "friend|play|together", "Who is your best friend?",
     {"My best friend is Tom. He is tall and funny.", "My best friend lives next to me. We walk to school together."},
     "My best friend is Tom and he is tall and funny.",
     "The person I trust most is a boy named Tom, who is taller than me and always makes me laugh.",
     "My best friend is Tom."},
    {"exercise", "Exercise", "exercise|healthy|strong", "Why is exercise important?",
     {"Exercise keeps our bodies healthy and strong. It also makes us feel happy.",
      "If we exercise every day, we will not get ill easily."},
     "Exercise keeps our bodies healthy and strong, and it makes us feel happy.",
     "Running and playing games help our muscles and heart, and after moving around we are in a better mood.",
     "Exercise keeps us healthy."},
    {"future", "My dream job", "job|doctor|future", "What do you want to be in the future?",
     {"I want to be a doctor in the future. I want to help sick people.",
      "My dream is to be a teacher because I love children."},
     "In the future I want to be a doctor because I want to help sick people.",
     "When I grow up I hope to work in a hospital and take care of patients so they get better.",
     "I want to be a doctor."},
    {"reading", "Reading", "book|read|story", "Do you like reading? Why?",
     {"Yes, I like reading very much. Books teach me many new things.",
      "I read stories every night because they are interesting."},
     "Yes, I like reading very much because books teach me many new things.",
     "I really enjoy it, since every novel I open shows me something I did not know before.",
     "Yes, I like reading."},
    {"season", "My favourite season", "season|spring|flowers", "Which season do you like best and why?",
     {"I like spring best. The flowers come out and the weather is warm.",
      "Autumn is my favourite season because it is cool and the leaves are beautiful."},
     "I like spring best because the flowers come out and the weather is warm.",
     "March and April are my favourite months, when the gardens turn colourful and it stops being cold.",
     "I like spring best."},
    {"helping", "Helping at home", "help|housework|clean", "How do you help your parents at home?",
     {"I help my parents clean the house. I also wash the dishes after dinner.",
      "I often cook breakfast and take care of my little brother."},
     "I help my parents clean the house and I wash the dishes after dinner.",
     "I tidy the rooms and sweep the floor, and once we finish eating I do the plates and bowls.",
     "I help my parents clean the house."},
    {"transport", "Going to school", "school|bus|bike", "How do you go to school every day?",
     {"I go to school by bus every day. It takes about twenty minutes.",
      "I ride my bike to school because it is not far from my home."},
     "I go to school by bus every day and it takes about twenty minutes.",
     "Each morning I take the number five, and the trip to my classroom lasts around a third of an hour.",
     "I go to school by bus."},
    {"birthday", "My birthday", "birthday|party|cake", "How did you spend your last birthday?",
     {"On my last birthday I had a party with my friends. We ate a big cake.",
      "My parents gave me a new bike and we had dinner in a restaurant."},
     "On my last birthday I had a party with my friends and we ate a big cake.",
     "When I turned thirteen, my classmates came over to celebrate and we shared a huge chocolate dessert.",
     "I had a party on my last birthday."},
    {"environment", "Protecting the environment", "environment|trees|rubbish",
     "What can we do to protect the environment?",
     {"We can plant more trees and stop throwing rubbish everywhere.",
      "We should save water and take the bus instead of driving cars."},
     "We can plant more trees and we should stop throwing rubbish everywhere.",
     "Everyone should put young plants in the ground and keep litter in the bin instead of on the street.",
     "We can plant more trees."},
    {"festival", "The Spring Festival", "festival|dumplings|family", "What do you do at the Spring Festival?",
     {"At the Spring Festival my family gets together and we make dumplings.",
      "We watch fireworks and visit our relatives."},
     "At the Spring Festival my family gets together and we make dumplings.",
     "During the new year holiday all my relatives come home and we sit around folding jiaozi for the big dinner.",
     "At the Spring Festival my family gets together."},
    {"phone", "Mobile phones", "phone|students|time", "Should students use mobile phones at school?",
     {"I think students should not use mobile phones at school. They waste time on games.",
      "Phones can help us study, but we must not use them in class."},
     "I think students should not use mobile phones at school because they waste time on games.",
     "In my opinion pupils ought to leave them at home, since they just end up playing games instead of learning.",
     "Students should not use mobile phones at school."},
};

std::string meaning_paper_text(const meaning_topic& t) {
  return std::string("[topic]1. ") + t.title + "||" + t.keywords + "\n1.1. " + t.references[0] + "\n1.2. " +
         t.references[1] + "\n[question]" + t.question + "\n";
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind; "?" is left for a value outside the enumeration. Recording names do not come from
// here: meaning_set and meaning_speech_list spell the kinds themselves.
const char* meaning_kind_name(meaning_kind k) {
  switch (k) {
    case meaning_kind::close: return "close";
    case meaning_kind::own: return "own";
    case meaning_kind::partly: return "partly";
    case meaning_kind::other: return "other";
    case meaning_kind::question: return "question";
    case meaning_kind::silence: return "silence";
    case meaning_kind::qpart: return "qpart";
    case meaning_kind::qthen: return "qthen";
  }
  return "?";
}

// A question followed by an answer counts in full, because the answer after it is the whole
// own-words one; the question alone or in part adds nothing. A new kind falls to the default and
// gets 0 without a warning, so it needs a case here if it says any of what is asked.
double meaning_content_share(meaning_kind k) {
  switch (k) {
    case meaning_kind::close:
    case meaning_kind::own:
    case meaning_kind::qthen: return 1.0;
    case meaning_kind::partly: return 0.5;
    default: return 0.0;
  }
}

namespace {

// Topic 0, kind "own" and voice 2 give "pets_own2". Both the answers and the spoken list take
// their names from here, which is what ties an answer to its recording. Topic names must stay
// unique, or two topics would share recordings.
std::string recording_name(int topic, const char* kind, int voice) {
  return std::string(k_meaning_topic_list[topic].name) + "_" + kind + std::to_string(voice);
}

}  // namespace

// Each topic gives seven answers for each of three voices and one silence, 22 in all, so the full
// set has 440. A shorter form is the beginning of the full one, entry for entry.
std::vector<meaning_answer> meaning_set(int topics) {
  std::vector<meaning_answer> out;
  // A negative count gives an empty set and one above 20 gives the full set, so the table is never
  // read out of range.
  const int n = std::clamp(topics, 0, k_meaning_topics);
  for (int t = 0; t < n; ++t) {
    const meaning_topic& p = k_meaning_topic_list[t];
    // The next topic of the whole set: a short form's other answers are the full set's.
    const int next = (t + 1) % k_meaning_topics;
    for (int v = 0; v < k_meaning_voices; ++v) {
      out.push_back({t, meaning_kind::close, v, recording_name(t, "close", v), p.close});
      out.push_back({t, meaning_kind::own, v, recording_name(t, "own", v), p.own});
      out.push_back({t, meaning_kind::partly, v, recording_name(t, "partly", v), p.partly});
      // Paper t is answered with the next topic's words, and the recording is that topic's "own"
      // one, so nothing extra is spoken for this kind. The last topic wraps round: "phone" is
      // answered with "pets_own0" for voice 0. Even meaning_set(1) names a recording of the second
      // topic here.
      out.push_back({t, meaning_kind::other, v, recording_name(next, "own", v), k_meaning_topic_list[next].own});
      out.push_back({t, meaning_kind::question, v, recording_name(t, "question", v), p.question});
      out.push_back({t, meaning_kind::qpart, v, recording_name(t, "qpart", v), question_part(p.question)});
      // The question and the answer are one text and one recording, joined by a space.
      // meaning_speech_list builds the same string, and the two must stay alike for the text to be
      // what was spoken.
      out.push_back({t, meaning_kind::qthen, v, recording_name(t, "qthen", v), std::string(p.question) + " " + p.own});
    }
    // Outside the voice loop, since silence is the same for every voice. Its recording name is
    // empty, so there is no file to look up.
    out.push_back({t, meaning_kind::silence, 0, "", ""});
  }
  return out;
}

// One title is passed for each answer, in the order of the set, so a topic's title is repeated for
// all its answers. An answer of kind other goes by the paper it is set against, not by the topic
// its words come from. Each paper must be a valid index into the topic list.
std::vector<bool> meaning_training(const std::vector<meaning_answer>& set) {
  std::vector<std::string> titles;
  for (const meaning_answer& a : set) titles.push_back(k_meaning_topic_list[a.paper].title);
  return training_split(titles, k_set_seed);
}

// Covers the whole set whatever number of topics a caller of meaning_set asks for: 240 lines for
// the first four kinds, then 120 for the two question kinds. Fields are parted by tabs and entries
// by newlines, so no topic text may hold either. Kinds other and silence have no lines, the first
// because it reuses a recording and the second because nothing is said.
std::string meaning_speech_list() {
  std::string out =
      "# The free answers judged by what they mean (tools/scorefit/meaning_set.h): twenty topic papers,\n"
      "# each answered close to a reference, in the speaker's own words and partly, and its question read\n"
      "# aloud, by three voices (American, British, and the Mandarin voice reading English). Written by\n"
      "# scorefit_set --meaning.\n"
      "# name\tvoice\twpm\tkind\ttext\n";
  for (int t = 0; t < k_meaning_topics; ++t) {
    const meaning_topic& p = k_meaning_topic_list[t];
    for (int v = 0; v < k_meaning_voices; ++v) {
      // Plain pointers are enough here, as all four texts are literals in the topic table.
      const std::pair<const char*, const char*> texts[] = {
          {"close", p.close}, {"own", p.own}, {"partly", p.partly}, {"question", p.question}};
      for (const auto& [kind, text] : texts)
        out += recording_name(t, kind, v) + "\t" + k_meaning_voice_names[v] + "\t" + std::to_string(k_voice_wpm[v]) +
               "\ttext\t" + text + "\n";
    }
  }
  // Spoken after the rest, which so stays as it was.
  for (int t = 0; t < k_meaning_topics; ++t) {
    const meaning_topic& p = k_meaning_topic_list[t];
    for (int v = 0; v < k_meaning_voices; ++v) {
      // These two texts are built on the spot, so the array owns them as std::string; pointers
      // into the temporaries would dangle by the time the loop below reads them.
      const std::string texts[][2] = {{"qpart", question_part(p.question)}, {"qthen", std::string(p.question) + " " + p.own}};
      for (const auto& kt : texts)
        out += recording_name(t, kt[0].c_str(), v) + "\t" + k_meaning_voice_names[v] + "\t" +
               std::to_string(k_voice_wpm[v]) + "\ttext\t" + kt[1] + "\n";
    }
  }
  return out;
}

// "Do you have a pet? Tell me about it." gives "Do you have a pet?", while "What is your school
// like?" has one sentence of five words and gives "What is your". Both meaning_set and
// meaning_speech_list call this, so a change here alters the spoken text as well as the expected
// one.
std::string question_part(const std::string& question) {
  const std::size_t stop = question.find_first_of(".?!");
  // The first stop counts only if something other than spaces follows it. A single sentence, with
  // or without spaces after its mark, goes on to be cut by words; otherwise the whole question
  // would be returned as its own part.
  if (stop != std::string::npos && question.find_first_not_of(" ", stop + 1) != std::string::npos)
    return question.substr(0, stop + 1);
  std::vector<std::string> words;
  for (std::size_t at = 0; at < question.size();) {
    const std::size_t from = question.find_first_not_of(' ', at);
    if (from == std::string::npos) break;
    // The last word has no space after it, so find gives npos and the minimum turns that into the
    // end of the text. The word has at least one character, so each round moves forward and the
    // loop ends.
    const std::size_t to = std::min(question.find(' ', from), question.size());
    words.push_back(question.substr(from, to - from));
    at = to;
  }
  std::string out;
  // An odd count rounds up: five words keep three and eight keep four, so a question of one word
  // is kept whole. With no words the loop does not run and the result is empty. Words are joined
  // by single spaces, whatever spacing the question had.
  for (std::size_t i = 0; i < (words.size() + 1) / 2; ++i) out += (out.empty() ? "" : " ") + words[i];
  return out;
}

}  // namespace scorefit
