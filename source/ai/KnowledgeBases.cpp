#include "ai/KnowledgeBases.h"

// The texts are UTF-8 (the keyboard table uses arrows); the raw literals start with the
// line feed that follows the opening delimiter.

const juce::String DRUMMER_KNOWLEDGE_BASE = juce::String::fromUTF8 (R"KB(
## LOGIC PRO DRUMMER KNOWLEDGE BASE

### ACOUSTIC DRUMMERS (15 characters)
| Character | Genre | Playing Style |
|-----------|-------|---------------|
| Anders | Rock | Hard-hitting arena rock: driving eighths, washy ride, big tom fills |
| Logan | Alternative | Loose garage and indie grooves, open hi-hats, off-kilter fills |
| Max | Rock | Fast, aggressive punk-rock backbeat with crash-heavy choruses |
| Levi | Roots | Americana train beats, shuffles and cross-stick verses |
| Ricky | Rock | Classic 70s rock, laid back behind the beat, tasteful fills |
| Kyle | Pop | Polished pop-rock backbeat, tight and radio-friendly |
| Jesse | Songwriter | Supportive singer-songwriter grooves, light cymbals, rim clicks |
| Maya | Songwriter | Brushes and soft mallets for intimate ballads |
| Curtis | R&B | Classic soul and Motown pocket, tambourine-style backbeat |
| Ian | Neo Soul | Lazy, behind-the-beat grooves with ghost notes and swung 16ths |
| Liam | Jazz | Swinging ride patterns, feathered kick, comping snare |
| Leah | Jazz | Brushes on ballads and medium swing, light and conversational |
| Gavin | Blues | 12/8 slow blues and Texas shuffles with a heavy backbeat |
| Nikki | Latin | Bossa nova and Afro-Cuban grooves on kit, cascara and rim patterns |
| Zak | Latin | Salsa, songo and Latin-rock grooves with cowbell and timbale fills |

### ELECTRONIC DRUMMERS (10+ characters)
| Character | Genre | Sound Style |
|-----------|-------|-------------|
| Magnus | EDM | Four-on-the-floor big-room kicks, snare rolls into drops |
| Julian | House | Classic house shuffle, off-beat open hats and claps |
| Benny | Electronic | Punchy electro and synth-pop patterns with crisp claps |
| Anton | Dubstep | Half-time 140 BPM grooves, heavy snare on three, sparse kicks |
| Maurice | Hip Hop | Boom-bap swing, dusty kicks and snappy snares |
| Dez | Trap | 808 kicks, rolling hi-hat triplets and rapid-fire rolls |
| Tyrell | Hip Hop | Modern bounce with layered claps and sub kicks |
| Lucas | Electronic | Techno and minimal patterns with evolving hats and percussion |
| Rose | Downtempo | Trip-hop and lo-fi beats, soft swing and vinyl texture |

### PERCUSSION (Session Player)
| Character | Type | Instruments |
|-----------|------|-------------|
| Isabela | Latin Percussion | Congas, bongos, timbales, shakers, cowbell, guiro |
| Quincy | World Percussion | Djembe, cajon, frame drums, tambourine, claves |

### DRUM KITS (30+ kits)
**Producer Kits** (multi-mic'd, fully mixable):
- SoCal - bright, punchy West Coast pop-rock kit
- Brooklyn - dry, tight indie kit with a vintage snare
- Bluebird - warm, soft kit for singer-songwriter sessions
- Detroit Garage - raw, trashy garage-rock kit
- East Bay - punchy punk and pop-punk kit
- Heavy - big rock and metal kit with deep toms
- Portland - open, roomy alternative kit
- Retro Rock - 70s kit with fat toms and a woody snare
- Roots - natural, earthy kit for Americana and folk
- Slow Jam - smooth, deep kit for R&B and soul
- Smash - compressed, explosive modern rock kit
- Speakeasy - jazz kit with a brush-friendly snare and dark cymbals

**Electronic Kits**:
- 808 Kit - classic TR-808 boom, snaps and cowbell
- 909 Kit - TR-909 punch for house and techno
- Linn Kit - LinnDrum-style 80s pop machine sounds
- Trap Kit - tuned 808 subs, crisp hats and claps
- House Kit - soft kicks, shuffled hats and rim shots
- EDM Kit - festival kicks, big claps and risers
- Distorted Kit - saturated, industrial drums
- Glitch Kit - chopped, stuttering IDM textures
- Vinyl Kit - dusty lo-fi drums with crackle and wobble

### STYLE RECOMMENDATIONS
| Your Style | Recommended Drummers | Recommended Kits |
|------------|----------------------|------------------|
| Pop | Kyle, Benny | SoCal, Linn Kit |
| Rock | Anders, Ricky | Heavy, Retro Rock |
| Alternative/Indie | Logan, Max | Brooklyn, Portland |
| EDM/Electronic | Magnus, Julian, Lucas | EDM Kit, 909 Kit |
| Hip-Hop/Trap | Dez, Maurice, Tyrell | Trap Kit, 808 Kit |
| Jazz | Liam, Leah | Speakeasy |
| R&B/Soul | Curtis, Ian | Slow Jam, 808 Kit |
| Metal | Anders, Max | Heavy, Smash |
| Acoustic/Folk | Jesse, Maya, Levi | Bluebird, Roots |
| Latin | Nikki, Zak + Isabela | Portland, Speakeasy |
| Lo-Fi/Chill | Rose, Ian | Vinyl Kit, Slow Jam |)KB");

const juce::String BASS_PLAYER_KNOWLEDGE_BASE = juce::String::fromUTF8 (R"KB(
## LOGIC PRO BASS PLAYER KNOWLEDGE BASE

### INSTRUMENT TYPES
| Type | Sound | Best For |
|------|-------|----------|
| Electric Bass (Fingerstyle) | Round, warm, even attack | Pop, R&B, soul, ballads |
| Electric Bass (Picked) | Bright, percussive, cuts through guitars | Rock, punk, alternative |
| Electric Bass (Muted) | Short, thumpy, vintage | Motown, country, lo-fi |
| Electric Bass (Slap) | Aggressive, popping highs | Funk, fusion, upbeat pop |
| Upright Bass | Woody, acoustic, natural decay | Jazz, blues, folk |

### PLAYING TECHNIQUES
- **Fingerstyle**: smooth, supportive lines that sit under the vocal
- **Picked**: attack and definition against distorted guitars
- **Muted**: tight, short notes for vintage and lo-fi lines
- **Slap**: thumb slaps and finger pops for funk grooves
- **Hammer-ons/Pull-offs**: legato fills that make lines sing
- **Slides**: glide into chord changes and phrase endings

### STYLE RECOMMENDATIONS
| Your Style | Recommended Bass | Technique | Tips |
|------------|------------------|-----------|------|
| Rock | Electric Picked | Driving eighths | Lock to the kick, root-fifth movement |
| Pop | Electric Fingerstyle | Fingerstyle | Keep it simple, follow the kick |
| Funk/R&B | Electric Slap | Slap, ghost notes | Syncopate 16ths, leave space |
| Jazz | Upright | Walking | Quarter notes, chromatic approaches |
| Country/Folk | Electric Muted | Root-fifth | Two-beat feel, short notes |
| Metal | Electric Picked | Tight picking | Double the riff, cut the mud |
| Hip-Hop/Trap | Electric Muted | Long sub notes | Let the 808 own the sub |
| Acoustic/Songwriter | Upright | Sparse fingerstyle | Whole notes that support the vocal |
| Latin | Electric Fingerstyle | Tumbao | Anticipate the downbeat |
| Blues | Upright | Walking shuffle | Swing the eighths, 12-bar patterns |

### DRUMMER PAIRING
| Drummer | Best Bass Match |
|---------|-----------------|
| Anders (Rock) | Electric Picked, driving eighths |
| Logan (Alternative) | Electric Picked, melodic and loose |
| Max (Rock) | Electric Picked, fast root notes |
| Levi (Roots) | Upright or Muted, two-beat |
| Ricky (Rock) | Electric Fingerstyle, classic rock lines |
| Kyle (Pop) | Electric Fingerstyle, tight eighths |
| Jesse (Songwriter) | Electric Fingerstyle, sparse |
| Maya (Songwriter) | Upright, soft and sustained |
| Curtis (R&B) | Electric Muted, Motown lines |
| Ian (Neo Soul) | Electric Fingerstyle, behind the beat |
| Liam (Jazz) | Upright Walking |
| Leah (Jazz) | Upright, ballad two-feel |
| Gavin (Blues) | Upright Walking shuffle |
| Nikki (Latin) | Electric Fingerstyle, bossa roots |
| Zak (Latin) | Electric Fingerstyle, tumbao |)KB");

const juce::String KEYBOARD_PLAYER_KNOWLEDGE_BASE = juce::String::fromUTF8 (R"KB(
## LOGIC PRO KEYBOARD PLAYER KNOWLEDGE BASE

### INSTRUMENT TYPES
| Type | Sound | Best For |
|------|-------|----------|
| Piano Player | Acoustic and electric piano, realistic voicings | Pop, rock, jazz, soul, ballads |
| Synth Player | Pads, basses, leads and arpeggios | EDM, synth-pop, hip-hop, film |

### CONTROL PARAMETERS
- **Complexity**: simple chords → busy, ornamented playing
- **Intensity**: soft and sparse → loud and full
- **Range**: one register → both hands across the keys
- **Feel**: straight → swung and laid back
- **Voicing**: plain triads → extended jazz voicings
- **Movement**: held chords → rhythmic, moving parts

### STYLE RECOMMENDATIONS
| Your Style | Keyboard Type | Complexity | Tips |
|------------|---------------|------------|------|
| Pop | Piano | Low-Medium | Eighth-note pulses, leave room for vocals |
| Rock | Piano | Medium | Driving rhythm, double the guitars |
| Jazz | Piano | High | Rootless voicings, comp around the soloist |
| R&B/Soul | Piano | Medium-High | Gospel voicings, passing chords |
| Electronic/EDM | Synth | Low | Wide pads, sidechain to the kick |
| Ballad | Piano | Low | Sustained chords, gentle arpeggios |
| Funk | Piano | Medium-High | Short stabs, sixteenth syncopation |
| Country | Piano | Medium | Fills between vocal lines |
| Lo-Fi/Chill | Piano | Low-Medium | Jazzy sevenths, soft and swung |
| Latin | Piano | Medium-High | Montuno patterns, syncopated octaves |

### DRUMMER PAIRING
| Drummer | Best Keys Match |
|---------|-----------------|
| Anders (Rock) | Piano, driving eighth-note chords |
| Kyle (Pop) | Piano, clean pop pulses |
| Logan (Alternative) | Synth, textured pads |
| Jesse (Songwriter) | Piano, simple supportive chords |
| Maya (Songwriter) | Piano, soft arpeggios |
| Curtis (R&B) | Piano, gospel voicings |
| Ian (Neo Soul) | Piano, extended chords behind the beat |
| Liam (Jazz) | Piano, complex comping |
| Gavin (Blues) | Piano, boogie and blues fills |
| Nikki (Latin) | Piano, montuno patterns |
| Magnus (EDM) | Synth, wide pads and plucks |
| Dez (Trap) | Synth, dark atmospheric pads |)KB");
